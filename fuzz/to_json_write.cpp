// Text -> parse -> to_json -> write. The document is an object, the same as
// the former tree-based export's (tests/oracle) wherever that stayed within
// its work budget; for UTF-8 text its text is JSON that the reader accepts
// (so it nests at most as deep as the reader allows) and reads back to the
// same document, and the C face returns exactly that text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/utf8.h"
#include "fuzz_support.h"
#include "json_tree/export_tree.h"
#include "json_tree/reader.h"
#include "json_tree/writer.h"
#include "oracle/export.h"
#include "parser/parser.h"
#include "quorvil.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvil;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto messages = parser::parse(text);
  if (!messages) return 0;
  const json::Value document = json::to_json(messages.value());
  fuzz::check(document.is_object(), "document is not an object");
  const std::string written = json::to_text(document);
  json::oracle::WorkReport work;
  const json::Value expected = json::oracle::to_json(messages.value(), &work);
  if (work.within_budget()) {
    fuzz::check(document == expected, "document differs from the tree-based export", written);
  }
  // The core keeps strings as bytes; only valid UTF-8 text (all that the two
  // faces let in) makes valid JSON.
  if (!utf8::is_valid(text)) return 0;
  auto reread = json::read(written, json::KeyOrder::Sorted);
  fuzz::check(reread.ok(), "reader rejects the document's text", written);
  fuzz::check(reread.value() == document, "document text reads back as another value", written);

  // The C face sees the text up to its first NUL.
  if (text.find('\0') == std::string_view::npos) {
    const std::string argument(text);
    char* through_c = quorvil_to_json(argument.c_str());
    fuzz::check(through_c != nullptr, "C face rejects a text that parses", argument);
    fuzz::check(written == through_c, "C face writes another text", written);
    quorvil_free_string(through_c);
  }
  return 0;
}
