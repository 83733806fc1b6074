#include "core/text.h"

namespace quorvil::text {

namespace {

using Byte = unsigned char;

constexpr bool is_ascii_space(Byte c) noexcept { return c == 0x20 || (c >= 0x09 && c <= 0x0D); }

// U+0085 (C2 85) and U+00A0 (C2 A0).
constexpr bool is_space2(Byte a, Byte b) noexcept { return a == 0xC2 && (b == 0x85 || b == 0xA0); }

// U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
constexpr bool is_space3(Byte a, Byte b, Byte c) noexcept {
  switch (a) {
    case 0xE1:
      return b == 0x9A && c == 0x80;
    case 0xE2:
      if (b == 0x80) return c <= 0x8A ? c >= 0x80 : (c == 0xA8 || c == 0xA9 || c == 0xAF);
      return b == 0x81 && c == 0x9F;
    case 0xE3:
      return b == 0x80 && c == 0x80;
    default:
      return false;
  }
}

Byte at(std::string_view s, std::size_t i) noexcept { return static_cast<Byte>(s[i]); }

}  // namespace

std::size_t leading_space_length(std::string_view s) noexcept {
  if (s.empty()) return 0;
  Byte c = at(s, 0);
  if (c < 0x80) return is_ascii_space(c) ? 1 : 0;
  if (s.size() >= 2 && is_space2(c, at(s, 1))) return 2;
  if (s.size() >= 3 && is_space3(c, at(s, 1), at(s, 2))) return 3;
  return 0;
}

// Matching a complete sequence backwards gives the same answer as decoding
// forwards: the lead bytes C2 and E1..E3 can never be the continuation of an
// earlier sequence, so a match cannot straddle one.
std::size_t trailing_space_length(std::string_view s) noexcept {
  std::size_t n = s.size();
  if (n == 0) return 0;
  Byte c = at(s, n - 1);
  if (c < 0x80) return is_ascii_space(c) ? 1 : 0;
  if (n >= 2 && is_space2(at(s, n - 2), c)) return 2;
  if (n >= 3 && is_space3(at(s, n - 3), at(s, n - 2), c)) return 3;
  return 0;
}

namespace detail {

std::string_view trim_slow(std::string_view text) noexcept {
  text = trim_leading(text);
  while (std::size_t n = trailing_space_length(text)) text.remove_suffix(n);
  return text;
}

}  // namespace detail

}  // namespace quorvil::text
