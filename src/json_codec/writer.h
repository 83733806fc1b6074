#pragma once
// The one way the library writes JSON text: compact, fixed escaping, fixed
// number forms. Every JSON text the library writes takes its strings and
// numbers from here.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "json_codec/lexis.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvil::json {

// Appends a quoted, escaped JSON string.
void append_string(std::string& out, std::string_view text);

// The most bytes a quoted, escaped string of `size` bytes takes (every byte
// written as \u00XX, and the quotes).
constexpr std::size_t max_string_size(std::size_t size) noexcept { return 6 * size + 2; }

// The size of the escaped text without the quotes.
std::size_t escaped_size(std::string_view text) noexcept;

// Writes the escaped text without the quotes at `out`, which must have room
// for 6 * text.size() bytes. Escaping is per byte, so a text may be written
// in pieces cut anywhere.
char* write_escaped(char* out, std::string_view text) noexcept;

namespace detail {

char* write_string_escaped(char* out, std::string_view text) noexcept;

// Whether any byte of the two words is a control character, '"' or '\\'.
// With SSE2 both words are tested in one register, a few instructions in
// all; otherwise word by word.
inline bool words_need_escape(std::uint64_t head, std::uint64_t tail) noexcept {
#if defined(__SSE2__)
  const __m128i bytes = _mm_set_epi64x(static_cast<long long>(tail), static_cast<long long>(head));
  // Unsigned: a byte is a control character when its minimum with 0x1F is itself.
  const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
  const __m128i quote = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
  const __m128i backslash = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
  return _mm_movemask_epi8(_mm_or_si128(control, _mm_or_si128(quote, backslash))) != 0;
#else
  return lexis::word_needs_escape(head) || lexis::word_needs_escape(tail);
#endif
}

}  // namespace detail

// Writes the quoted, escaped string at `out`, which must have room for
// max_string_size(text.size()) bytes, and returns the end of what it wrote.
// Most strings (keys, cells) are short and need no escape: up to 16 bytes
// are loaded, tested and stored in two overlapping pieces, inline.
inline char* write_string(char* out, std::string_view text) noexcept {
  const std::size_t n = text.size();
  const char* p = text.data();
  if (n - 1 < 16) {
    std::uint64_t head;
    std::uint64_t tail;  // used from 8 bytes on
    if (n >= 8) {
      std::memcpy(&head, p, 8);
      std::memcpy(&tail, p + n - 8, 8);
    } else if (n >= 4) {
      std::uint32_t h;
      std::uint32_t t;
      std::memcpy(&h, p, 4);
      std::memcpy(&t, p + n - 4, 4);
      head = h | (std::uint64_t{t} << 32);
      tail = 0;
    } else {
      // Spaces stand in for the missing bytes: they are never escaped.
      head = 0x2020202020000000ull | std::uint64_t{static_cast<unsigned char>(p[0])} |
             std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 |
             std::uint64_t{static_cast<unsigned char>(p[n - 1])} << 16;
      tail = 0;
    }
    if (!detail::words_need_escape(head, n >= 8 ? tail : head)) {
      out[0] = '"';
      if (n >= 8) {
        std::memcpy(out + 1, &head, 8);
        std::memcpy(out + 1 + n - 8, &tail, 8);
      } else if (n >= 4) {
        const auto h = static_cast<std::uint32_t>(head);
        const auto t = static_cast<std::uint32_t>(head >> 32);
        std::memcpy(out + 1, &h, 4);
        std::memcpy(out + 1 + n - 4, &t, 4);
      } else {
        out[1] = p[0];
        out[1 + n / 2] = p[n / 2];
        out[n] = p[n - 1];
      }
      out[n + 1] = '"';
      return out + n + 2;
    }
  }
  return detail::write_string_escaped(out, text);
}

void append_uint(std::string& out, std::uint64_t value);
void append_int(std::string& out, std::int64_t value);

// The most bytes write_float and the integer forms take.
inline constexpr std::size_t kMaxNumberSize = 32;

// Shortest text that reads back as the same double: plain notation with at
// least one fractional digit when the decimal exponent is in [-5, 15],
// otherwise d[.ddd]e(+|-)x. Non-finite values have no JSON form and are
// written as null.
void append_float(std::string& out, double value);

// The same at `out`, which must have room for kMaxNumberSize bytes; returns
// the end of what it wrote.
char* write_float(char* out, double value) noexcept;

}  // namespace quorvil::json
