// The four exported text functions on arbitrary bytes (a NUL-terminated copy,
// so a NUL inside the input ends the argument there). Every result is released;
// results are valid UTF-8; parse and to_json agree on which texts parse; what
// parse returns is JSON and, being a list, is no single message; what to_json
// returns is JSON that from_json reads (null only for a NUL in the output).
// serialize reads its message from a tape: the value tree reads the same
// texts, and the same message or the same error from them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ast/structured_read.h"
#include "core/utf8.h"
#include "fuzz_support.h"
#include "json_codec/tape_reader.h"
#include "json_tree/reader.h"
#include "json_tree/tree_read.h"
#include "quorvil.h"

namespace {

struct Freer {
  void operator()(char* p) const { quorvil_free_string(p); }
};
using CResult = std::unique_ptr<char, Freer>;

void check_text(const CResult& result, const char* what) {
  if (result) quorvil::fuzz::check(quorvil::utf8::is_valid(result.get()), what, result.get());
}

void check_json(const CResult& result, const char* what) {
  if (result) quorvil::fuzz::check(quorvil::json::read(result.get()).ok(), what, result.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quorvil::fuzz::check;
  const std::string copy(reinterpret_cast<const char*>(data), size);
  const char* argument = copy.c_str();

  CResult parsed(quorvil_parse(argument));
  CResult document(quorvil_to_json(argument));
  CResult serialized(quorvil_serialize(argument));
  CResult imported(quorvil_from_json(argument));

  check((parsed == nullptr) == (document == nullptr), "parse and to_json disagree on the text", argument);
  check_text(parsed, "parse result is not UTF-8");
  check_text(document, "to_json result is not UTF-8");
  check_text(serialized, "serialize result is not UTF-8");
  check_text(imported, "from_json result is not UTF-8");
  check_json(parsed, "parse result is not JSON");
  check_json(document, "to_json result is not JSON");

  const std::string_view text(argument);
  if (quorvil::utf8::is_valid(text)) {
    quorvil::json::Tape tape(text);
    const bool tape_read = quorvil::json::read_tape(text, tape).ok();
    auto tree = quorvil::json::read(text, quorvil::json::KeyOrder::TextOrder);
    check(tape_read == tree.ok(), "the tape and the tree disagree on the JSON", argument);
    if (tape_read && tree.ok()) {
      auto from_tape = quorvil::ast::read_message(tape);
      auto from_tree = quorvil::ast::read_message(tree.value());
      check(from_tape.ok() == from_tree.ok(), "the tape and the tree disagree on the message", argument);
      if (from_tape.ok() && from_tree.ok()) {
        check(quorvil::ast::with_owned_cells(from_tape.value()) == from_tree.value(), "the tape and the tree read other messages", argument);
      } else if (!from_tape.ok() && !from_tree.ok()) {
        check(from_tape.error() == from_tree.error(), "the tape and the tree give other errors", argument);
      }
    }
  }

  if (parsed) {
    CResult list(quorvil_serialize(parsed.get()));
    check(list == nullptr, "serialize accepted a list of messages", parsed.get());
  }
  if (document) {
    CResult back(quorvil_from_json(document.get()));
    std::string_view doc(document.get());
    check(back != nullptr || doc.find("\\u0000") != std::string_view::npos, "from_json rejects to_json's document",
          doc);
    check_text(back, "from_json of a document is not UTF-8");
  }
  if (imported) {
    CResult reparsed(quorvil_parse(imported.get()));
    check_text(reparsed, "parse of imported text is not UTF-8");
  }
  return 0;
}
