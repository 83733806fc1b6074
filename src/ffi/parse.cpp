#include <optional>
#include <string>

#include "ast/structured_json.h"
#include "ffi/entry_frame.h"
#include "parser/parser.h"
#include "quorvil.h"

extern "C" QUORVIL_API char* quorvil_parse(const char* text) {
  return quorvil::ffi::run_entry(text, [](std::string_view input) -> std::optional<std::string> {
    auto messages = quorvil::parser::parse(input);
    if (!messages) return std::nullopt;
    std::string out;
    out.reserve(input.size() * 2 + 2);
    quorvil::ast::append_messages_json(out, messages.value());
    return out;
  });
}
