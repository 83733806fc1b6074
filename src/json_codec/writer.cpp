#include "json_codec/writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace quorvil::json {

namespace {

// For each byte below 0x80: 0 = written as itself, otherwise the character that
// follows the backslash ('u' for the \u00XX form).
constexpr std::array<char, 128> make_escape_table() {
  std::array<char, 128> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = 'u';
  t['\b'] = 'b';
  t['\t'] = 't';
  t['\n'] = 'n';
  t['\f'] = 'f';
  t['\r'] = 'r';
  t['"'] = '"';
  t['\\'] = '\\';
  return t;
}
constexpr auto kEscape = make_escape_table();

using lexis::word_needs_escape;

bool byte_needs_escape(char c) noexcept {
  auto b = static_cast<unsigned char>(c);
  return b < 0x80 && kEscape[b] != 0;
}

// The first byte at or after `p` that must be escaped, or `end`. Most text
// has none, so whole words are skipped.
const char* next_escape(const char* p, const char* end) noexcept {
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if (word_needs_escape(word)) break;
    p += 8;
  }
  while (p != end && !byte_needs_escape(*p)) ++p;
  return p;
}

// Writes the escape sequence for byte `c`, one that kEscape marks.
char* write_escape(char* out, unsigned char c) noexcept {
  static constexpr char hex[] = "0123456789abcdef";
  const char e = kEscape[c];
  *out++ = '\\';
  *out++ = e;
  if (e == 'u') {
    *out++ = '0';
    *out++ = '0';
    *out++ = hex[c >> 4];
    *out++ = hex[c & 0xF];
  }
  return out;
}

}  // namespace

void append_string(std::string& out, std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  out.push_back('"');
  for (;;) {
    const char* hit = next_escape(p, end);
    out.append(p, hit);
    if (hit == end) break;
    char buf[6];
    out.append(buf, write_escape(buf, static_cast<unsigned char>(*hit)));
    p = hit + 1;
  }
  out.push_back('"');
}

std::size_t escaped_size(std::string_view text) noexcept {
  const char* p = text.data();
  const char* end = p + text.size();
  std::size_t size = text.size();
  for (;;) {
    const char* hit = next_escape(p, end);
    if (hit == end) return size;
    // "\x" adds one byte, "\u00XX" five.
    size += kEscape[static_cast<unsigned char>(*hit)] == 'u' ? 5 : 1;
    p = hit + 1;
  }
}

char* write_escaped(char* out, std::string_view text) noexcept {
  const char* p = text.data();
  const char* end = p + text.size();
  for (;;) {
    const char* hit = next_escape(p, end);
    if (hit != p) {
      std::memcpy(out, p, static_cast<std::size_t>(hit - p));
      out += hit - p;
    }
    if (hit == end) break;
    out = write_escape(out, static_cast<unsigned char>(*hit));
    p = hit + 1;
  }
  return out;
}

namespace detail {

char* write_string_escaped(char* out, std::string_view text) noexcept {
  *out++ = '"';
  out = write_escaped(out, text);
  *out++ = '"';
  return out;
}

}  // namespace detail

namespace {

// Most floats in documents are short decimals such as 78.09. Decimals of up
// to 15 significant digits map to distinct doubles, so when the value lies in
// [1e-5, 1e15) and the 15-digit decimal nearest to it, m / 10^k, reads back
// as exactly the value, m without its trailing zeros is the one shortest
// round-trip form. m and 10^k are exact doubles, so the division is the
// correctly rounded reading of "m e-k"; and m is within 0.25 of value * 10^k,
// so rounding the product finds it. Otherwise (16 or 17 digits) this returns
// null and the general path runs.
char* write_short_decimal(char* out, double value) {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-5 && magnitude < 1e15)) return nullptr;
  // Decimal exponent of the leading digit, from the binary one (1233 / 4096
  // is just below log10 2), then set right by comparing.
  const int binary_exponent = static_cast<int>((std::bit_cast<std::uint64_t>(magnitude) >> 52) & 0x7FF) - 1023;
  int k = 14 - ((binary_exponent * 1233) >> 12);
  double scaled = magnitude * kPow10[k];
  if (scaled >= 1e15) {
    scaled = magnitude * kPow10[--k];
  } else if (scaled < 1e14) {
    scaled = magnitude * kPow10[++k];
  }
  // Round to the nearest integer: below 2^52 adding and taking away 2^52
  // leaves no fraction (and, unlike nearbyint, is no library call).
  const double m = (scaled + 0x1p52) - 0x1p52;
  if (m >= 1e15 || m / kPow10[k] != magnitude) return nullptr;
  // Trailing zeros after the point go: at most 14, taken 8, 4, 2 and 1 at a time.
  auto significand = static_cast<std::uint64_t>(m);
  for (int step : {8, 4, 2, 1}) {
    const auto unit = static_cast<std::uint64_t>(kPow10[step]);
    if (k >= step && significand % unit == 0) {
      significand /= unit;
      k -= step;
    }
  }
  char digits[24];
  auto r = std::to_chars(digits, digits + sizeof digits, significand);
  const auto ndigits = static_cast<int>(r.ptr - digits);
  if (value < 0) *out++ = '-';
  if (k == 0) {
    out = std::copy(digits, r.ptr, out);
    *out++ = '.';
    *out++ = '0';
  } else if (ndigits > k) {
    out = std::copy(digits, r.ptr - k, out);
    *out++ = '.';
    out = std::copy(r.ptr - k, r.ptr, out);
  } else {
    *out++ = '0';
    *out++ = '.';
    out = std::fill_n(out, k - ndigits, '0');
    out = std::copy(digits, r.ptr, out);
  }
  return out;
}

char* write_literal(char* out, std::string_view text) noexcept { return std::copy(text.begin(), text.end(), out); }

}  // namespace

char* write_float(char* out, double value) noexcept {
  if (!std::isfinite(value)) return write_literal(out, "null");
  if (value == 0) return write_literal(out, std::signbit(value) ? "-0.0" : "0.0");
  if (char* end = write_short_decimal(out, value)) return end;
  // Shortest round-trip digits in scientific form, e.g. "-1.2345e-07".
  char sci[40];
  auto r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
  const char* p = sci;
  const char* end = r.ptr;
  if (*p == '-') {
    *out++ = '-';
    ++p;
  }
  char digits[20];
  int ndigits = 0;
  while (p != end && *p != 'e') {
    if (*p != '.') digits[ndigits++] = *p;
    ++p;
  }
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);

  if (exponent >= -5 && exponent <= 15) {
    if (exponent < 0) {
      *out++ = '0';
      *out++ = '.';
      out = std::fill_n(out, -exponent - 1, '0');
      out = std::copy(digits, digits + ndigits, out);
    } else if (ndigits > exponent + 1) {
      out = std::copy(digits, digits + exponent + 1, out);
      *out++ = '.';
      out = std::copy(digits + exponent + 1, digits + ndigits, out);
    } else {
      out = std::copy(digits, digits + ndigits, out);
      out = std::fill_n(out, exponent + 1 - ndigits, '0');
      *out++ = '.';
      *out++ = '0';
    }
    return out;
  }
  *out++ = digits[0];
  if (ndigits > 1) {
    *out++ = '.';
    out = std::copy(digits + 1, digits + ndigits, out);
  }
  *out++ = 'e';
  *out++ = exponent < 0 ? '-' : '+';
  return std::to_chars(out, out + 8, exponent < 0 ? -exponent : exponent).ptr;
}

void append_uint(std::string& out, std::uint64_t value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

void append_int(std::string& out, std::int64_t value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

void append_float(std::string& out, double value) {
  char buf[kMaxNumberSize];
  out.append(buf, write_float(buf, value));
}

}  // namespace quorvil::json
