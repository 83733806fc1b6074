// The scans that read a word (or sixteen bytes) at a time: the JSON string
// run, which jumps to the first byte that ends it, the run of spaces that
// indents a line, and the cell check, which tests short cells as
// overlapping words. Each must answer exactly what a byte-by-byte reading
// answers, wherever the interesting byte falls and
// whatever stands before and after it.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <string_view>

#include "core/text.h"
#include "core/utf8.h"
#include "json_codec/lexis.h"
#include "serializer/cells.h"

namespace quorvil {
namespace {

using json::lexis::Byte;
using json::lexis::RunEnd;

// Where a plain run ends, read byte by byte.
std::size_t run_end_by_bytes(std::string_view text, RunEnd& stop) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<Byte>(text[i]);
    if (c == '"') {
      stop = RunEnd::Quote;
      return i;
    }
    if (c == '\\') {
      stop = RunEnd::Backslash;
      return i;
    }
    if (c < 0x20) {
      stop = RunEnd::Control;
      return i;
    }
    if (c >= 0x80) {
      const auto* p = reinterpret_cast<const Byte*>(text.data()) + i;
      const std::size_t n = utf8::sequence_length(p, p + (text.size() - i));
      if (n == 0) {
        stop = RunEnd::BadUtf8;
        return i;
      }
      i += n;
      continue;
    }
    ++i;
  }
  stop = RunEnd::End;
  return i;
}

TEST(ScanFastPaths, StringRunStopsWhereTheByteLoopStops) {
  // What ends the run, and what may stand before it in the same word: bytes
  // that share bits with an ending byte (a borrow in the word test must not
  // move the stop), and multi-byte characters.
  const std::string enders[] = {"\"", "\\", "\n", std::string(1, '\0'), "\x1f", "\xff", "\xc3", ""};
  const std::string fillers[] = {"a", " ", "!", "#", "]", "\x7f", "\xc3\xa9", "\xe2\x82\xac", "\x21\x20"};
  for (const std::string& ender : enders) {
    for (const std::string& filler : fillers) {
      for (std::size_t before = 0; before < 20; ++before) {
        for (std::size_t after = 0; after < 10; ++after) {
          std::string text;
          for (std::size_t k = 0; k < before; ++k) text += filler;
          text += ender;
          text.append(after, 'b');
          RunEnd want_stop;
          const std::size_t want = run_end_by_bytes(text, want_stop);
          RunEnd stop;
          const auto* begin = reinterpret_cast<const Byte*>(text.data());
          const Byte* at = json::lexis::skip_plain(begin, begin + text.size(), stop);
          ASSERT_EQ(static_cast<std::size_t>(at - begin), want)
              << "filler=" << filler << " before=" << before << " after=" << after;
          ASSERT_EQ(stop, want_stop) << "filler=" << filler << " before=" << before << " after=" << after;
        }
      }
    }
  }
}

TEST(ScanFastPaths, SpaceSkipStopsWhereTheByteLoopStops) {
  // An indented line: a line feed, then spaces, where a run of spaces is
  // passed a word at a time. The first other byte after runs of every
  // length, including the other space bytes, which the word test must not
  // take for spaces (a carry between bytes would).
  const std::string stops[] = {"x", "\t", "\r", "\n", "!", "\x1f", "\xa0", "\x00", ""};
  for (const char* lead : {"", "\n", " \n", "\r\n", "\t"}) {
    for (const std::string& stop : stops) {
      for (std::size_t run = 0; run <= 40; ++run) {
        const std::string text = std::string(lead) + std::string(run, ' ') + stop + "  y";
        std::size_t want = 0;
        while (want < text.size() && json::lexis::is_space(static_cast<Byte>(text[want]))) ++want;
        const auto* begin = reinterpret_cast<const Byte*>(text.data());
        const Byte* at = json::lexis::skip_space(begin, begin + text.size());
        ASSERT_EQ(static_cast<std::size_t>(at - begin), want) << "run=" << run << " stop=" << int(stop[0]);
      }
    }
  }
}

// The cell rule, read the plain way.
bool needs_literal_by_bytes(std::string_view cell, bool first) {
  if (cell.empty()) return false;
  if (cell == "_") return true;
  if (cell.find_first_of("\n\r|") != std::string_view::npos) return true;
  return text::trim(cell).size() != cell.size() || (first && cell.front() == '[');
}

TEST(ScanFastPaths, CellCheckAgreesWithTheByteLoopAtEveryOffset) {
  const std::string_view splitters[] = {"|", "\n", "\r", "\r\n"};
  // Bytes one bit or one borrow away from a splitter must not count.
  const std::string_view fillers[] = {"a", "}", "~", "{", "\x0b", "\x0c", "\x0e", "\\", "<", "\x8a\x8d\xfc", "\xc3\xa9"};
  for (const std::string_view filler : fillers) {
    for (std::size_t length = 0; length < 40; ++length) {
      std::string clean = "x";
      while (clean.size() < length) clean += filler;
      for (const bool first : {false, true}) {
        EXPECT_EQ(serializer::needs_literal(clean, first), needs_literal_by_bytes(clean, first))
            << "filler=" << filler << " length=" << length;
      }
      for (const std::string_view splitter : splitters) {
        for (std::size_t at = 0; at <= clean.size(); ++at) {
          std::string cell = clean;
          cell.insert(at, splitter);
          ASSERT_TRUE(serializer::needs_literal(cell, false)) << "at=" << at << " length=" << cell.size();
        }
      }
    }
  }
  // How a cell begins and ends.
  const struct {
    std::string_view cell;
    bool first;
    bool literal;
  } openings[] = {
      {"_", false, true},   {"__", false, false}, {"[a", true, true},       {"[a", false, false},
      {"  [a", true, true}, {" ", false, true},   {"\xe3\x80\x80", false, true}, {" a", false, true},
      {"a ", false, true},  {"a\t", true, true},  {"a\xc2\xa0", false, true}, {"[a ", false, true},
      {"a\xc3\xa9", false, false}, {"\xc3\xa9" "a", true, false}, {"a[", true, false}, {"", true, false},
  };
  for (const auto& c : openings) {
    EXPECT_EQ(serializer::needs_literal(c.cell, c.first), c.literal) << "cell=" << c.cell << " first=" << c.first;
  }
}

TEST(ScanFastPaths, Utf8CheckFindsTheFirstHighByteAtEveryOffset) {
  // A character after an ASCII run of every length up to two words, with
  // ASCII after it: the jump to the first high byte must land on it exactly
  // (one byte early or late misreads a valid character or skips a bad one).
  const std::pair<std::string, bool> characters[] = {
      {"\xc3\xa9", true},          {"\xe2\x82\xac", true}, {"\xf0\x9f\x98\x80", true},
      {"\x80", false},              {"\xc3", false},          {"\xe2\x82", false},
      {"\xed\xa0\x80", false},     {"\xc0\xaf", false},     {"\xff", false},
  };
  for (const auto& [character, valid] : characters) {
    for (std::size_t run = 0; run <= 17; ++run) {
      for (const char* after : {"", "a", "abcdefgh"}) {
        const std::string text = std::string(run, 'x') + character + after;
        EXPECT_EQ(utf8::is_valid(text), valid) << run << " " << after;
      }
    }
  }
}

}  // namespace
}  // namespace quorvil
