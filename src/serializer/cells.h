#pragma once
// How a record cell and a call argument value are written: the one rule that
// every writer of records (the serializer, the JSON import) follows, so that
// the parser reads back what was written.
//
// A cell is read from a trimmed line cut at "|"; "_" reads as empty, a line
// with nothing on it ends a block, and a line opening with "[" is a header.
// A cell that would read back otherwise (it holds a line break or a "|", is
// "_" or only whitespace, or opens its line with "[" after whitespace) is
// written as a JSON string literal, every "|" in it as \u007c: the parser
// keeps the literal as the cell and the export reads it back to the text.
// Every other cell is written as it is, an empty one as "_".

#include <cstddef>
#include <string_view>

#include "core/text.h"

namespace quorvil::serializer {

// Whether `cell` must be written as a literal; `first`: it opens its
// record's line.
bool needs_literal(std::string_view cell, bool first) noexcept;

// The quoted, escaped form of `text`, "|" written as \u007c.
std::size_t literal_size(std::string_view text) noexcept;
// Writes it at `out`, which must have room for literal_size(text) bytes;
// returns the end.
char* write_literal(char* out, std::string_view text) noexcept;

// What the cell takes as text.
inline std::size_t cell_size(std::string_view cell, bool first) noexcept {
  if (cell.empty()) return 1;
  return needs_literal(cell, first) ? literal_size(cell) : cell.size();
}

// Writes the cell at `out`, which must have room for cell_size(cell, first)
// bytes; returns the end.
char* write_cell(char* out, std::string_view cell, bool first) noexcept;

// A call argument's value is the rest of its line, "|" included: only a line
// break makes it a literal.
inline std::size_t value_size(std::string_view value) noexcept {
  return text::has_line_break(value) ? literal_size(value) : value.size();
}
char* write_value(char* out, std::string_view value) noexcept;

}  // namespace quorvil::serializer
