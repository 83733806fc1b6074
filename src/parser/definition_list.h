#pragma once
// "name:type|name:type" lists, shared by schema definition lines, parameter
// lists and result output headers.

#include <optional>
#include <string_view>

#include "parser/cut.h"
#include "parser/parse_error.h"

namespace quorvil::parser {

// Calls `take(name, type_text)` for each definition of `list` cut at "|"; both
// pieces are passed as cut, untrimmed. A definition that does not cut into
// exactly two pieces at ":" fails with MalformedLine carrying `invalid` and the
// definition. `take` returns an error to stop, or nullopt to go on.
template <typename Take>
std::optional<ParseError> read_definitions(std::string_view list, std::string_view invalid, Take&& take) {
  Pieces definitions(list, '|');
  std::string_view definition;
  while (definitions.next(definition)) {
    auto pieces = cut_in_two(definition, ':');
    if (!pieces) return ParseError::malformed_line(invalid, definition);
    if (auto error = take(pieces->first, pieces->second)) return error;
  }
  return std::nullopt;
}

// The number of definitions in `list`, to reserve for.
inline std::size_t count_definitions(std::string_view list) noexcept {
  std::size_t n = 1;
  for (char c : list) n += c == '|';
  return n;
}

}  // namespace quorvil::parser
