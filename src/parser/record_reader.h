#pragma once
// Record lines of data and result blocks.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "ast/message.h"
#include "core/text.h"

namespace quorvil::parser {

namespace detail {

inline std::string_view cell_view(const char* first, const char* last) noexcept {
  std::string_view cell = text::trim(std::string_view(first, static_cast<std::size_t>(last - first)));
  return cell == "_" ? std::string_view() : cell;
}

// One bit (the high bit of the byte) per byte of `word` equal to '|', and no
// others: per-byte arithmetic that never carries into the next byte, so every
// separator in a word can be taken from one test.
inline std::uint64_t separator_bits(std::uint64_t word) noexcept {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  const std::uint64_t x = word ^ (0x0101010101010101ull * '|');
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

}  // namespace detail

// Cuts a trimmed record line at every "|" and hands each value, trimmed, to
// take(std::string_view) in order: views into `line`, a value that is exactly
// "_" as the empty view (whose data is null). A line without "|" is one value.
template <typename Take>
void cut_cells(std::string_view line, Take&& take) {
  const char* first = line.data();
  const char* p = first;
  const char* const end = p + line.size();
  if constexpr (std::endian::native == std::endian::little) {
    // Cells are short: finding every separator of eight bytes at once beats
    // a memchr call per cell.
    for (; end - p >= 8; p += 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      for (std::uint64_t bits = detail::separator_bits(word); bits != 0; bits &= bits - 1) {
        const char* at = p + (std::countr_zero(bits) >> 3);
        take(detail::cell_view(first, at));
        first = at + 1;
      }
    }
  }
  for (; p != end; ++p) {
    if (*p == '|') {
      take(detail::cell_view(first, p));
      first = p + 1;
    }
  }
  take(detail::cell_view(first, end));
}

// Cuts a trimmed record line at every "|" and trims each value; a value that
// is exactly "_" is the empty string. A line without "|" is one value.
// `expected_cells` only sizes the record up front.
ast::Record read_record(std::string_view line, std::size_t expected_cells);

// The same cut without copies: `cells` (cleared first) receives the views of
// cut_cells.
void cut_record(std::string_view line, std::vector<std::string_view>& cells);

// The first of those cells, without cutting the rest.
std::string_view first_cell(std::string_view line) noexcept;

}  // namespace quorvil::parser
