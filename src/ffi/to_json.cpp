#include <optional>
#include <string>

#include "ffi/entry_frame.h"
#include "json/export.h"
#include "json/writer.h"
#include "parser/parser.h"
#include "quorvil.h"

extern "C" QUORVIL_API char* quorvil_to_json(const char* text) {
  return quorvil::ffi::run_entry(text, [](std::string_view input) -> std::optional<std::string> {
    quorvil::json::Value document;
    {
      // The messages are dropped once the document is built, before its text
      // is written: they and the document are most of the call's memory.
      auto messages = quorvil::parser::parse(input);
      if (!messages) return std::nullopt;
      document = quorvil::json::to_json(messages.value());
    }
    std::string out;
    // The document repeats keys per record; the input size is a fair first guess.
    out.reserve(input.size() + input.size() / 2 + 2);
    quorvil::json::append_value(out, document);
    return out;
  });
}
