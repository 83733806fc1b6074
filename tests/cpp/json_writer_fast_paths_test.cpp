// The writer skips clean text a word at a time and formats short decimals
// without the general shortest-digits search; both must give exactly what the
// byte-by-byte and general forms give, wherever the interesting byte or digit
// falls.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "json_codec/writer.h"

namespace quorvil::json {
namespace {

std::string escaped(std::string_view text) {
  std::string out;
  append_string(out, text);
  return out;
}

// The same through write_string, which tests strings of up to 16 bytes
// whole and inline.
std::string written(std::string_view text) {
  std::string out(max_string_size(text.size()), '\0');
  out.resize(static_cast<std::size_t>(write_string(out.data(), text) - out.data()));
  return out;
}

std::string float_text(double d) {
  std::string out;
  append_float(out, d);
  return out;
}

TEST(JsonWriterFastPaths, EachEscapeAtEveryOffsetAcrossWordBoundaries) {
  // Both writers: the one that appends and the one that writes at a pointer.
  struct Case {
    std::string raw;
    std::string written;
  } cases[] = {
      {"\"", "\\\""},          {"\\", "\\\\"},          {"\n", "\\n"},      {"\t", "\\t"},
      {std::string(1, '\0'), "\\u0000"}, {"\x1f", "\\u001f"}, {"\x01", "\\u0001"},
      // Never escaped, though each shares low bits with a byte that is.
      {" ", " "},              {"\x7f", "\x7f"},        {"\xa2", "\xa2"},   {"\xdc", "\xdc"},
      {"\x9f", "\x9f"},        {"\xc3\xa9", "\xc3\xa9"}, {"#", "#"},         {"]", "]"},
  };
  for (const Case& c : cases) {
    for (std::size_t before = 0; before < 20; ++before) {
      for (std::size_t after = 0; after < 12; ++after) {
        const std::string raw = std::string(before, 'a') + c.raw + std::string(after, 'b');
        const std::string want = "\"" + std::string(before, 'a') + c.written + std::string(after, 'b') + "\"";
        ASSERT_EQ(escaped(raw), want) << "before=" << before << " after=" << after << " case=" << c.written;
        ASSERT_EQ(written(raw), want) << "before=" << before << " after=" << after << " case=" << c.written;
      }
    }
  }
}

TEST(JsonWriterFastPaths, EscapesInRunsAndAtBothEnds) {
  EXPECT_EQ(escaped(""), "\"\"");
  EXPECT_EQ(escaped("\"\"\"\"\"\"\"\"\"\""), R"("\"\"\"\"\"\"\"\"\"\"")");
  EXPECT_EQ(escaped("\n0123456789abcdef\\"), R"("\n0123456789abcdef\\")");
  EXPECT_EQ(escaped("0123456\x02" "89abcdef\x03"), R"("0123456\u000289abcdef\u0003")");
}

// Plain notation of the shortest round-trip digits, as the standard library
// gives it for fixed form, with ".0" where it has no fraction.
std::string plain_shortest(double d) {
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  std::string text(buf, r.ptr);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

TEST(JsonWriterFastPaths, FloatsInPlainRangeMatchTheShortestFixedForm) {
  std::mt19937_64 rng(42);
  auto check = [](double d) {
    if (!(std::fabs(d) >= 1e-5 && std::fabs(d) < 1e15)) return;
    ASSERT_EQ(float_text(d), plain_shortest(d)) << std::hexfloat << d;
  };
  static const double kPow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  for (int i = 0; i < 200000; ++i) {
    // Short decimals as documents hold them: up to 15 digits, any point.
    const int digits = 1 + static_cast<int>(rng() % 15);
    const auto m = static_cast<double>(rng() % static_cast<std::uint64_t>(kPow10[digits]));
    const int k = static_cast<int>(rng() % 21);
    const double d = k <= 15 ? m / kPow10[k] : m / kPow10[15] / kPow10[k - 15];
    check(d);
    check(-d);
    // Neighbours, which need 16 or 17 digits.
    check(std::nextafter(d, 0.0));
    check(std::nextafter(d, 1e300));
    // Any bit pattern in range.
    double r;
    std::uint64_t bits = (rng() & 0x000FFFFFFFFFFFFFull) | ((1023ull - 17 + rng() % 68) << 52);
    std::memcpy(&r, &bits, sizeof r);
    check(r);
  }
  for (double p = 1e-5; p < 1e15; p *= 10) {
    check(p);
    check(std::nextafter(p, 0.0));
    check(std::nextafter(p, 1e300));
  }
}

}  // namespace
}  // namespace quorvil::json
