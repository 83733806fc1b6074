// The trimmed form that every line, value and type text is compared in.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/text.h"

namespace quorvil::text {
namespace {

// All 25 characters with the White_Space property, in UTF-8.
const char* const kWhiteSpace[] = {
    "\x09", "\x0A", "\x0B", "\x0C", "\x0D", "\x20",
    "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80",
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85",
    "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
    "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

// Each character stands twice at both ends, so a trim that takes off just one fails, and once
// between the letters, where it has to stay.
TEST(Trim, RemovesEveryWhiteSpaceCharacterAtBothEnds) {
  for (const char* ws : kWhiteSpace) {
    std::string s = std::string(ws) + ws + "a" + ws + "b" + ws + ws;
    EXPECT_EQ(trim(s), std::string("a") + ws + "b") << "U+" << ws;
    // With no other text to stop at, the whole string goes.
    EXPECT_EQ(trim(std::string(ws) + ws), "");
  }
}

TEST(Trim, KeepsNearMissesAndInvalidBytes) {
  const std::string kept[] = {
      std::string(1, '\0'), "\x01",          "\x1F",          "\x7F",
      "\xE2\x80\x8B",  // U+200B zero width space: not White_Space
      "\xE1\xA0\x8E",  // U+180E: no longer White_Space
      "\xEF\xBB\xBF",  // U+FEFF
      "\xE2\x80\xAA", "\xE2\x81\xA0", "\xE3\x80\x81", "\xC2\xA1", "\xC2\x84",
      "\x85",          // NEL's second byte alone
      "\xA0",          "\xC2",          "\xE2\x80",      "\xE3\x80",
      "\xC3\xA0",      // U+00E0, ends in A0
      "\xE2\x82\x80",  // U+2080, ends in 80
  };
  for (const std::string& k : kept) {
    // The spaces around x are inner only while k is kept: a trim that dropped k would take them as
    // well.
    std::string s = k + " x " + k;
    EXPECT_EQ(trim(s), s) << s;
    // The outer spaces must go and the trim must then stop at k, even where k is an incomplete
    // sequence such as E2 80.
    EXPECT_EQ(trim(" " + s + " "), s) << s;
  }
}

TEST(Trim, TruncatedSequencesAtTheEdgesAreNotReadPast) {
  // Views cut out of a longer buffer, so that reading past them would find a
  // whitespace continuation.
  const std::string buffer = "\xE3\x80\x80\xC2\xA0";
  // The view holds E3 80; the next byte of the buffer, 80, would complete U+3000.
  EXPECT_EQ(trim(std::string_view(buffer.data(), 2)), std::string_view(buffer.data(), 2));
  EXPECT_EQ(trim(std::string_view(buffer.data() + 3, 1)), std::string_view(buffer.data() + 3, 1));
  // The view is 80 80 C2 A0: the closing U+00A0 goes, and the two 80 bytes stay although E3 stands
  // just before the view.
  EXPECT_EQ(trim(std::string_view(buffer.data() + 1, 4)), std::string_view(buffer.data() + 1, 2));
  EXPECT_EQ(trim(std::string_view()), "");
}

// A forward decoder that takes the longest valid start of each sequence as one
// (invalid) unit, the way a UTF-8 decoder substitutes.
struct Unit {
  // Byte offsets into the decoded text, end being one past the last byte; units follow one another
  // without gaps.
  std::size_t begin, end;
  bool space;
};

std::vector<Unit> decode(std::string_view s) {
  std::vector<Unit> units;
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t need = 0;
    // Bounds for the first continuation byte alone; later ones take 80 to BF. E0 and F0 raise lo
    // to shut out overlong forms, ED lowers hi to shut out surrogates, and F4 lowers it to stay
    // within U+10FFFF.
    unsigned lo = 0x80, hi = 0xBF;
    std::uint32_t cp = c;
    if (c >= 0xC2 && c <= 0xDF) need = 1, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) need = 2, cp = c & 0x0F, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    else if (c >= 0xF0 && c <= 0xF4) need = 3, cp = c & 0x07, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    std::size_t j = i + 1;
    bool valid = c < 0x80 || need > 0;
    for (std::size_t k = 0; k < need; ++k, ++j) {
      auto b = j < s.size() ? static_cast<unsigned char>(s[j]) : 0u;
      // j stays on the byte that did not fit, so that byte starts the next unit: E2 80 20 gives an
      // invalid unit of two bytes, then a space.
      if (j >= s.size() || b < (k == 0 ? lo : 0x80) || b > (k == 0 ? hi : 0xBF)) {
        valid = false;
        break;
      }
      cp = (cp << 6) | (b & 0x3F);
    }
    // A stray 85 or A0 leaves cp equal to the byte itself, so without the test of valid it would
    // pass for U+0085 or U+00A0.
    bool space = valid && ((cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
                           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
                           cp == 0x205F || cp == 0x3000);
    units.push_back({i, j, space});
    i = j;
  }
  return units;
}

std::string_view reference_trim(std::string_view s) {
  auto units = decode(s);
  std::size_t first = 0, last = units.size();
  while (first < last && units[first].space) ++first;
  while (last > first && units[last - 1].space) --last;
  // Empty or all-space text leaves no unit to take offsets from.
  if (first == last) return s.substr(0, 0);
  return s.substr(units[first].begin, units[last - 1].end - units[first].begin);
}

TEST(Trim, AgreesWithAForwardDecoderOnArbitraryBytes) {
  // Largely bytes that whitespace characters are built of, so that short random strings often hold
  // whole, cut and nearly right ones.
  const unsigned char alphabet[] = {0x20, 0x09, 0x0D, 'a',  0x00, 0xC2, 0x85, 0xA0, 0xE1, 0x9A, 0xE2, 0x80,
                                    0x81, 0x8A, 0x8B, 0x9F, 0xA8, 0xAF, 0xE3, 0xF0, 0x90, 0xED, 0xBF, 0xC3};
  std::mt19937 rng(12345);
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
  std::uniform_int_distribution<int> length(0, 9);
  for (int round = 0; round < 200000; ++round) {
    std::string s;
    for (int n = length(rng); n > 0; --n) s.push_back(static_cast<char>(alphabet[pick(rng)]));
    std::string_view got = trim(s);
    std::string_view want = reference_trim(s);
    ASSERT_EQ(got.size(), want.size()) << testing::PrintToString(s);
    // Equal sizes could still come from different places, so the start is compared too; an empty
    // result has no fixed place.
    if (!want.empty()) ASSERT_EQ(got.data() - s.data(), want.data() - s.data()) << testing::PrintToString(s);
  }
}

}  // namespace
}  // namespace quorvil::text
