#pragma once
// The trimmed form of a text: leading and trailing characters with the Unicode
// White_Space property removed. The text may be any bytes; invalid UTF-8 counts
// as non-whitespace and nothing is read outside the view.

#include <cstddef>
#include <string_view>

namespace quorvil::text {

namespace detail {
std::string_view trim_slow(std::string_view text) noexcept;
}  // namespace detail

// True for the bytes that can never begin or end a whitespace character, which
// is almost every byte of real text; lets `trim` skip decoding.
constexpr bool is_plain_byte(char c) noexcept {
  auto u = static_cast<unsigned char>(c);
  return u > 0x20 && u < 0x80;
}

inline std::string_view trim(std::string_view text) noexcept {
  if (!text.empty() && is_plain_byte(text.front()) && is_plain_byte(text.back())) return text;
  return detail::trim_slow(text);
}

// Byte length of the whitespace character that starts `text`, 0 if none does.
std::size_t leading_space_length(std::string_view text) noexcept;

// Byte length of the whitespace character that ends `text`, 0 if none does.
std::size_t trailing_space_length(std::string_view text) noexcept;

}  // namespace quorvil::text
