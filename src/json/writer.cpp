#include "json/writer.h"

#include <array>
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

// Eight bytes at a time: is any of them a control character, '"' or '\\'?
// Bytes from 0x80 up are never escaped and never match.
bool word_needs_escape(std::uint64_t word) noexcept {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  auto has_zero_byte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  const std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHighs;
  return (below_space | has_zero_byte(word ^ (kOnes * '"')) | has_zero_byte(word ^ (kOnes * '\\'))) != 0;
}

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

char* write_string(char* out, std::string_view text) noexcept {
  const char* p = text.data();
  const char* end = p + text.size();
  *out++ = '"';
  const std::size_t n = text.size();
  if (n - 1 < 7) {
    // One to seven bytes, as most cells are: loaded and stored in two
    // overlapping pieces and tested at once, without a loop or a call.
    std::uint32_t head = 0;
    std::uint32_t tail = 0;
    std::uint64_t word;
    if (n >= 4) {
      std::memcpy(&head, p, 4);
      std::memcpy(&tail, end - 4, 4);
      word = head | (std::uint64_t{tail} << 32);
    } else {
      // Spaces stand in for the missing bytes: they are never escaped.
      word = 0x2020202020000000ull | std::uint64_t{static_cast<unsigned char>(p[0])} |
             std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 |
             std::uint64_t{static_cast<unsigned char>(p[n - 1])} << 16;
    }
    if (!word_needs_escape(word)) {
      if (n >= 4) {
        std::memcpy(out, &head, 4);
        std::memcpy(out + n - 4, &tail, 4);
      } else {
        out[0] = p[0];
        out[n / 2] = p[n / 2];
        out[n - 1] = p[n - 1];
      }
      out += n;
      *out++ = '"';
      return out;
    }
  }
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
  *out++ = '"';
  return out;
}

namespace {

// Most floats in documents are short decimals such as 78.09. For a value in
// [1e-5, 1e15) whose shortest round-trip form has at most 15 significant
// digits, that form is m / 10^k for the least k at which some integer m below
// 10^15 divides back to exactly the value: decimals of up to 15 digits map to
// distinct doubles, so the first hit is the one shortest form, and m and 10^k
// are exact doubles, so the division is the correctly rounded reading of
// "m e-k". m is within 0.25 of value * 10^k, so nearbyint finds it. Anything
// else returns false and takes the general path.
bool append_short_decimal(std::string& out, double value) {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9, 1e10,
                                      1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20};
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-5 && magnitude < 1e15)) return false;
  for (int k = 0; k < static_cast<int>(std::size(kPow10)); ++k) {
    const double scaled = magnitude * kPow10[k];
    if (scaled >= 1e15) return false;
    const double m = std::nearbyint(scaled);
    // The true m is within two roundings of `scaled`; the division settles it.
    if (std::fabs(scaled - m) > scaled * 0x1p-51 || m / kPow10[k] != magnitude) continue;
    char digits[24];
    auto r = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint64_t>(m));
    const auto ndigits = static_cast<int>(r.ptr - digits);
    if (value < 0) out.push_back('-');
    if (k == 0) {
      out.append(digits, r.ptr);
      out.append(".0");
    } else if (ndigits > k) {
      out.append(digits, static_cast<std::size_t>(ndigits - k));
      out.push_back('.');
      out.append(r.ptr - k, r.ptr);
    } else {
      out.append("0.");
      out.append(static_cast<std::size_t>(k - ndigits), '0');
      out.append(digits, r.ptr);
    }
    return true;
  }
  return false;
}

}  // namespace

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
  if (!std::isfinite(value)) {
    out.append("null");
    return;
  }
  if (value == 0) {
    out.append(std::signbit(value) ? "-0.0" : "0.0");
    return;
  }
  if (append_short_decimal(out, value)) return;
  // Shortest round-trip digits in scientific form, e.g. "-1.2345e-07".
  char sci[40];
  auto r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
  const char* p = sci;
  const char* end = r.ptr;
  if (*p == '-') {
    out.push_back('-');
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
      out.append("0.");
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out.append(digits, ndigits);
    } else if (ndigits > exponent + 1) {
      out.append(digits, exponent + 1);
      out.push_back('.');
      out.append(digits + exponent + 1, ndigits - exponent - 1);
    } else {
      out.append(digits, ndigits);
      out.append(static_cast<std::size_t>(exponent + 1 - ndigits), '0');
      out.append(".0");
    }
    return;
  }
  out.push_back(digits[0]);
  if (ndigits > 1) {
    out.push_back('.');
    out.append(digits + 1, ndigits - 1);
  }
  out.push_back('e');
  out.push_back(exponent < 0 ? '-' : '+');
  append_int(out, exponent < 0 ? -exponent : exponent);
}

void append_value(std::string& out, const Value& value) {
  switch (value.kind()) {
    case Kind::Null:
      out.append("null");
      return;
    case Kind::Bool:
      out.append(value.as_bool() ? "true" : "false");
      return;
    case Kind::UInt:
      append_uint(out, value.as_uint());
      return;
    case Kind::Int:
      append_int(out, value.as_int());
      return;
    case Kind::Float:
      append_float(out, value.as_float());
      return;
    case Kind::String:
      append_string(out, value.as_string());
      return;
    case Kind::Array: {
      out.push_back('[');
      bool first = true;
      for (const Value& v : value.as_array()) {
        if (!first) out.push_back(',');
        first = false;
        append_value(out, v);
      }
      out.push_back(']');
      return;
    }
    case Kind::Object: {
      out.push_back('{');
      bool first = true;
      for (const Member& m : value.as_object()) {
        if (!first) out.push_back(',');
        first = false;
        append_string(out, m.key);
        out.push_back(':');
        append_value(out, m.value);
      }
      out.push_back('}');
      return;
    }
  }
}

}  // namespace quorvil::json
