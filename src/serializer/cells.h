#pragma once
// How a record cell and a call argument value are written: the one rule that
// every writer of records (the serializer, the JSON import) follows, so that
// the parser reads back what was written.
//
// A cell is read from a line cut at "|", each piece trimmed; "_" reads as
// empty, a line with nothing on it ends a block, and a line opening with "["
// is a header. A cell that would read back otherwise (it holds a line break
// or a "|", is "_", starts or ends with white space, or opens its line with
// "[") is written as a JSON string literal, every "|" in it as \u007c: the
// parser keeps the literal as the cell and the export reads it back to the
// text. Every other cell is written as it is, an empty one as "_".

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/text.h"

namespace quorvil::serializer {

// How an empty cell is written, and read back.
inline constexpr char kEmptyCell = '_';

namespace detail {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;

constexpr std::uint64_t has_zero_byte(std::uint64_t v) noexcept {
  return (v - kOnes) & ~v & 0x8080808080808080ull;
}

// Does any of the eight bytes end a line or a cell: LF, CR or "|"?
constexpr bool word_splits(std::uint64_t w) noexcept {
  return (has_zero_byte(w ^ (kOnes * '\n')) | has_zero_byte(w ^ (kOnes * '\r')) |
          has_zero_byte(w ^ (kOnes * '|'))) != 0;
}

inline std::uint64_t load_word(const char* p) noexcept {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

// Does any of sixteen bytes end a line or a cell?
inline bool block_splits(const char* p) noexcept {
  using Bytes = unsigned char __attribute__((vector_size(16)));
  Bytes v;
  std::memcpy(&v, p, 16);
  const auto hits = (v == '\n') | (v == '\r') | (v == '|');
  std::uint64_t halves[2];
  std::memcpy(halves, &hits, 16);
  return (halves[0] | halves[1]) != 0;
}

// Every cell is scanned once, and most are short and hold none of them: a
// long text is tested sixteen bytes at a time, its tail as its last sixteen
// bytes (which may overlap the block before); one of eight to sixteen bytes
// as two words, one of four to eight as one word made of its first and last
// four; a shorter one byte by byte.
inline bool holds_splitter(std::string_view text) noexcept {
  const char* p = text.data();
  const std::size_t n = text.size();
  if (n >= 16) {
    const char* const last = p + n - 16;
    for (; p < last; p += 16) {
      if (block_splits(p)) return true;
    }
    return block_splits(last);
  }
  if (n >= 8) return word_splits(load_word(p)) || word_splits(load_word(p + n - 8));
  if (n >= 4) {
    std::uint32_t head;
    std::uint32_t tail;
    std::memcpy(&head, p, 4);
    std::memcpy(&tail, p + n - 4, 4);
    return word_splits(head | (static_cast<std::uint64_t>(tail) << 32));
  }
  bool splits = false;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = p[i];
    splits |= (c == '\n') | (c == '\r') | (c == '|');
  }
  return splits;
}

// The cases decided by the cell's ends, for a cell that starts or ends
// with a byte other than printable ASCII, or starts with "[" or "_".
bool ends_need_literal(std::string_view cell, bool first) noexcept;

}  // namespace detail

// Whether `cell` must be written as a literal; `first`: it opens its
// record's line.
inline bool needs_literal(std::string_view cell, bool first) noexcept {
  if (cell.empty()) return false;
  const char lead = cell.front();
  if (!text::is_plain_byte(lead) || !text::is_plain_byte(cell.back()) || lead == '[' || lead == '_') {
    if (detail::ends_need_literal(cell, first)) return true;
  }
  return detail::holds_splitter(cell);
}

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
