#include "parser/record_reader.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "core/text.h"
#include "parser/cut.h"

namespace quorvil::parser {

namespace {

std::string_view cell_view(const char* first, const char* last) noexcept {
  std::string_view cell = text::trim(std::string_view(first, static_cast<std::size_t>(last - first)));
  return cell == "_" ? std::string_view() : cell;
}

// One bit (the high bit of the byte) per byte of `word` equal to '|', and no
// others: per-byte arithmetic that never carries into the next byte, so every
// separator in a word can be taken from one test.
std::uint64_t separator_bits(std::uint64_t word) noexcept {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  const std::uint64_t x = word ^ (0x0101010101010101ull * '|');
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

}  // namespace

ast::Record read_record(std::string_view line, std::size_t expected_cells) {
  ast::Record record;
  record.reserve(expected_cells);
  Pieces cells(line, '|');
  std::string_view cell;
  while (cells.next(cell)) {
    cell = text::trim(cell);
    if (cell == "_") {
      record.emplace_back();
    } else {
      record.emplace_back(cell);
    }
  }
  return record;
}

void cut_record(std::string_view line, std::vector<std::string_view>& cells) {
  cells.clear();
  const char* first = line.data();
  const char* p = first;
  const char* const end = p + line.size();
  if constexpr (std::endian::native == std::endian::little) {
    // Cells are short: finding every separator of eight bytes at once beats
    // a memchr call per cell.
    for (; end - p >= 8; p += 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      for (std::uint64_t bits = separator_bits(word); bits != 0; bits &= bits - 1) {
        const char* at = p + (std::countr_zero(bits) >> 3);
        cells.push_back(cell_view(first, at));
        first = at + 1;
      }
    }
  }
  for (; p != end; ++p) {
    if (*p == '|') {
      cells.push_back(cell_view(first, p));
      first = p + 1;
    }
  }
  cells.push_back(cell_view(first, end));
}

std::string_view first_cell(std::string_view line) noexcept {
  const void* bar = std::memchr(line.data(), '|', line.size());
  const char* end = bar != nullptr ? static_cast<const char*>(bar) : line.data() + line.size();
  return cell_view(line.data(), end);
}

}  // namespace quorvil::parser
