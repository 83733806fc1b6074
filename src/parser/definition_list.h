#pragma once
// "name:type|name:type" lists, shared by schema definition lines, parameter
// lists and result output headers.

#include <string_view>

#include "core/result.h"
#include "parser/cut.h"
#include "parser/parse_errors.h"

namespace quorvil::parser {

// Calls `take(name, type_text)` for each definition of `list` cut at "|"; both
// pieces are passed as cut, untrimmed. A definition that does not cut into
// exactly two pieces at ":" fails with MalformedLine carrying `invalid` and the
// definition. `take` returns an error to stop.
template <typename Take>
Result<void, Error> read_definitions(std::string_view list, std::string_view invalid, Take&& take) {
  Pieces definitions(list, '|');
  std::string_view definition;
  while (definitions.next(definition)) {
    auto pieces = cut_in_two(definition, ':');
    if (!pieces) return fail(parse_errors::malformed_line(invalid, definition));
    if (auto taken = take(pieces->first, pieces->second); !taken) return taken;
  }
  return {};
}

// The number of definitions in `list`, to reserve for.
inline std::size_t count_definitions(std::string_view list) noexcept {
  std::size_t n = 1;
  for (char c : list) n += c == '|';
  return n;
}

}  // namespace quorvil::parser
