#pragma once
// The pieces of JSON text a reader scans: space, plain string runs, escapes
// and number syntax. The tape reader scans with them, and so does the value
// tree reader the tests compare it with (tests/json_tree), so the two cannot
// read differently. Each scanner takes the position by reference and leaves
// it where the value ends or, on an error, where the error is reported;
// errors are the tree reader's messages, which the tape reader drops.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvil::json::lexis {

using Byte = unsigned char;

constexpr bool is_space(Byte c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
constexpr bool is_digit(Byte c) noexcept { return c >= '0' && c <= '9'; }

// The scanners take a position and return where they stop, so that the
// position stays in a register; the callers' is often a member.

// A run of spaces, sixteen or eight bytes at a time, `p` at its first;
// returns the first byte that is not a space. Indented text puts such a run
// before most values.
inline const Byte* skip_spaces(const Byte* p, const Byte* end) noexcept {
#if defined(__SSE2__)
  while (end - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto spaces = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))));
    if (spaces != 0xFFFFu) return p + std::countr_one(spaces);
    p += 16;
  }
#endif
  constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7Full;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    // The high bit of each byte that is not a space, exactly: no carry
    // runs between the bytes.
    const std::uint64_t other = word ^ 0x2020202020202020ull;
    const std::uint64_t not_space = (((other & kLows) + kLows) | other) & kHighs;
    if (not_space != 0) {
      static_assert(std::endian::native == std::endian::little, "bytes are read as little-endian words");
      return p + (std::countr_zero(not_space) >> 3);
    }
    p += 8;
  }
  return p;
}

// Minified text has no space at all: the first byte decides. Indented
// text starts its lines with runs of spaces.
inline const Byte* skip_space(const Byte* p, const Byte* end) noexcept {
  while (p != end && is_space(*p)) {
    if (*p++ == '\n') p = skip_spaces(p, end);
  }
  return p;
}

// The bytes of the eight (little-endian) that are a control character,
// '"' or '\\', each marked by its high bit. Bytes from 0x80 up never match.
// A byte above a marked one may be marked falsely (a borrow runs upward),
// so the lowest mark is always a true one.
constexpr std::uint64_t escape_marks(std::uint64_t word) noexcept {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  auto has_zero_byte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  const std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHighs;
  return below_space | has_zero_byte(word ^ (kOnes * '"')) | has_zero_byte(word ^ (kOnes * '\\'));
}

// Is any of the eight bytes a control character, '"' or '\\'?
constexpr bool word_needs_escape(std::uint64_t word) noexcept { return escape_marks(word) != 0; }

// What ends a plain run of string text.
enum class RunEnd { Quote, Backslash, End, BadUtf8, Control };

// The first byte from `p` on that is not printable ASCII (a control
// character, '"', '\\' or a byte of 0x80 and above), or `end`: sixteen bytes
// at a time where the processor has the instructions, else eight, so that a
// short string costs one load and a test, not a byte loop.
inline const Byte* next_run_end(const Byte* p, const Byte* end) noexcept {
#if defined(__SSE2__)
  while (end - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // As signed bytes, control characters and the bytes of 0x80 and above
    // are all below the space.
    const __m128i low = _mm_cmplt_epi8(bytes, _mm_set1_epi8(' '));
    const __m128i quote = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
    const __m128i backslash = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
    const auto marks = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(low, _mm_or_si128(quote, backslash))));
    if (marks != 0) return p + std::countr_zero(marks);
    p += 16;
  }
#endif
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if (const std::uint64_t marks = escape_marks(word) | (word & kHighs); marks != 0) {
      static_assert(std::endian::native == std::endian::little, "bytes are read as little-endian words");
      return p + (std::countr_zero(marks) >> 3);
    }
    p += 8;
  }
  while (p != end && *p >= 0x20 && *p < 0x80 && *p != '"' && *p != '\\') ++p;
  return p;
}

// Skips printable ASCII and valid UTF-8 inside a string; stops at the byte
// that ends the run and says which in `stop`.
inline const Byte* skip_plain(const Byte* p, const Byte* end, RunEnd& stop) noexcept {
  for (;;) {
    p = next_run_end(p, end);
    if (p == end) {
      stop = RunEnd::End;
      return p;
    }
    const Byte c = *p;
    if (c >= 0x80) {
      const std::size_t n = utf8::sequence_length(p, end);
      if (n != 0) {
        p += n;
        continue;
      }
      stop = RunEnd::BadUtf8;
    } else {
      stop = c == '"' ? RunEnd::Quote : c == '\\' ? RunEnd::Backslash : RunEnd::Control;
    }
    return p;
  }
}

inline const char* read_hex4(const Byte*& p, const Byte* end, unsigned& cp) noexcept {
  if (end - p < 4) return "short \\u escape";
  cp = 0;
  for (int i = 0; i < 4; ++i) {
    const Byte c = p[i];
    unsigned h;
    if (c >= '0' && c <= '9') {
      h = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      h = c - 'a' + 10u;
    } else if (c >= 'A' && c <= 'F') {
      h = c - 'A' + 10u;
    } else {
      return "invalid \\u escape";
    }
    cp = cp * 16 + h;
  }
  p += 4;
  return nullptr;
}

// The escape after a backslash, `p` just past it: the code point it stands
// for (a surrogate pair read as one), or an error message.
inline const char* read_escape(const Byte*& p, const Byte* end, unsigned& cp) noexcept {
  if (p == end) return "unterminated escape";
  switch (*p++) {
    case '"': cp = '"'; return nullptr;
    case '\\': cp = '\\'; return nullptr;
    case '/': cp = '/'; return nullptr;
    case 'b': cp = '\b'; return nullptr;
    case 'f': cp = '\f'; return nullptr;
    case 'n': cp = '\n'; return nullptr;
    case 'r': cp = '\r'; return nullptr;
    case 't': cp = '\t'; return nullptr;
    case 'u': break;
    default:
      --p;
      return "invalid escape";
  }
  if (const char* error = read_hex4(p, end, cp)) return error;
  if (cp >= 0xDC00 && cp <= 0xDFFF) return "lone low surrogate";
  if (cp < 0xD800 || cp > 0xDBFF) return nullptr;
  if (end - p < 2 || p[0] != '\\' || p[1] != 'u') return "lone high surrogate";
  p += 2;
  unsigned low;
  if (const char* error = read_hex4(p, end, low)) return error;
  if (low < 0xDC00 || low > 0xDFFF) return "lone high surrogate";
  cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
  return nullptr;
}

// Writes the code point as UTF-8 at `out` (room for 4 bytes); returns the end.
inline char* put_code_point(char* out, unsigned cp) noexcept {
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (cp >> 18));
    *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// The syntax of a number by RFC 8259, `p` at its first byte: where it ends
// and whether it has neither fraction nor exponent; on an error, where the
// error is, with its message in `error`.
inline const Byte* scan_number(const Byte* p, const Byte* end, bool& integral, const char*& error) noexcept {
  integral = true;
  if (*p == '-') ++p;
  if (p == end || !is_digit(*p)) {
    error = "invalid value";
    return p;
  }
  if (*p == '0') {
    ++p;
  } else {
    while (p != end && is_digit(*p)) ++p;
  }
  if (p != end && *p == '.') {
    integral = false;
    ++p;
    if (p == end || !is_digit(*p)) {
      error = "digit expected after '.'";
      return p;
    }
    while (p != end && is_digit(*p)) ++p;
  }
  if (p != end && (*p == 'e' || *p == 'E')) {
    integral = false;
    ++p;
    if (p != end && (*p == '+' || *p == '-')) ++p;
    if (p == end || !is_digit(*p)) {
      error = "digit expected in exponent";
      return p;
    }
    while (p != end && is_digit(*p)) ++p;
  }
  return p;
}

// Whether a valid JSON number text denotes a magnitude below 1, so that an
// out-of-range reading is an underflow to zero rather than an overflow.
bool magnitude_below_one(const char* p, const char* end) noexcept;

}  // namespace quorvil::json::lexis
