#include "core/utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace quorvil::utf8 {

bool is_valid(std::string_view text) {
  auto p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = p + text.size();
  while (p != end) {
    // ASCII fast path, eight bytes at a time; a word that holds a byte of
    // 0x80 or above jumps straight to the first such byte (the lowest set
    // mark in little-endian order).
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      const std::uint64_t high = word & 0x8080808080808080ull;
      if (high != 0) {
        if constexpr (std::endian::native == std::endian::little) p += std::countr_zero(high) / 8;
        break;
      }
      p += 8;
    }
    if (p == end) break;
    if (*p < 0x80) {
      ++p;
      continue;
    }
    // Characters of one script mostly follow each other: take the run
    // before going back to whole words.
    do {
      const std::size_t n = sequence_length(p, end);
      if (n == 0) return false;
      p += n;
    } while (p != end && *p >= 0x80);
  }
  return true;
}

}  // namespace quorvil::utf8
