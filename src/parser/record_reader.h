#pragma once
// Record lines of data and result blocks.

#include <cstddef>
#include <string_view>
#include <vector>

#include "ast/message.h"

namespace quorvil::parser {

// Cuts a trimmed record line at every "|" and trims each value; a value that
// is exactly "_" is the empty string. A line without "|" is one value.
// `expected_cells` only sizes the record up front.
ast::Record read_record(std::string_view line, std::size_t expected_cells);

// The same cut without copies: `cells` (cleared first) receives views into
// `line`, "_" as the empty view.
void cut_record(std::string_view line, std::vector<std::string_view>& cells);

// The first of those cells, without cutting the rest.
std::string_view first_cell(std::string_view line) noexcept;

}  // namespace quorvil::parser
