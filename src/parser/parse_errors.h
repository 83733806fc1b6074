#pragma once
// The parser's errors: one ends the whole parse. Each is made with its fixed
// display text, e.g. "Unknown type: date"; this is what Python callers see.

#include <cstdint>
#include <string_view>

#include "core/error.h"

namespace quorvil::parser::parse_errors {

Error invalid_block_header(std::string_view header);
Error unknown_type(std::string_view type_text);
// The text is "Malformed line: " then `message` followed by the quoted line
// or definition, e.g. malformed_line("Expected IN, found: ", line).
Error malformed_line(std::string_view message, std::string_view quoted = {});
Error missing_schema();
Error schema_mismatch(std::uint64_t expected, std::uint64_t found);
Error unexpected_eof();

}  // namespace quorvil::parser::parse_errors
