// quorvil_parse writes data records straight from the text, without the
// message list that parse() builds. Its output must be, byte for byte, the
// structured form of parse()'s messages, and null exactly where parse() fails.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "ast/structured_json.h"
#include "parser/parser.h"
#include "quorvil.h"

namespace quorvil {
namespace {

struct Freer {
  void operator()(char* p) const { quorvil_free_string(p); }
};

void expect_same_as_message_list(const std::string& text) {
  std::unique_ptr<char, Freer> streamed(quorvil_parse(text.c_str()));
  auto messages = parser::parse(text);
  if (!messages) {
    EXPECT_EQ(streamed, nullptr) << text;
    return;
  }
  ASSERT_NE(streamed, nullptr) << text;
  std::string want;
  ast::append_messages_json(want, messages.value());
  EXPECT_EQ(std::string_view(streamed.get()), want) << text;
}

TEST(FfiParseStream, MatchesTheMessageListOnChosenTexts) {
  const std::string long_cell(70000, 'x');
  const std::string long_escapes(12000, '"');
  const std::string cases[] = {
      "",
      "[DATA]\n",
      "[DATA]\n1|2\n3|4|5\n\n",
      "[SCHEMA:T]\na:int|b:str\n[DATA]\n1|x\n2|_\n _ | y \n",
      "[SCHEMA:T]\na:int|b:str\n[DATA]\n1|x\n2|y|z\n",
      "[SCHEMA:T]\na:str\n[DATA]\n\"q\"\\\n\ttab\tinside\t\nctl\x01\x1f\x7f\n\xC3\xA9\xE6\x97\xA5\n",
      "[SCHEMA:T]\na:str|b:str\n[DATA]\r\n12345678|123456789\r\n1234567|\"\"\"\"\"\"\"\"\"\r\n",
      "[SCHEMA:T]\na:str|b:str\n[DATA]\n" + long_cell + "|" + long_cell + "\n",
      "[SCHEMA:T]\na:str\n[DATA]\n" + long_escapes + "\n" + long_cell + "\n",
      "[SCHEMA:A]\nx:int\n[DATA]\n1\n[SCHEMA:B]\ny:@A.x|z:float\n[DATA]\n1|2.5\n[DATA]\n3|4\n",
      "[SCHEMA:A]\nx:int\n[DATA]\n1\n[FUNCTIONS]\n[f]\nDESC[d]\nIN[a:int*]\nOUT[b:str]\n\n[DATA]\n2\n"
      "[CALL]\n[f]\na:1\n\n[RESULT]\n[b:str]\nx|y\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n[DATA]\n_\n",
      "[SCHEMA:A]\nx:date\n[DATA]\n1\n",
      "[DATA]\n|||\n||\n|\n",
  };
  for (const std::string& text : cases) expect_same_as_message_list(text);
}

// Text that is not UTF-8 gives null, wherever the bad bytes stand: in a cell
// that the records are written from directly, in a header, or cut short at
// the end of the text. Beside each, the same text with the bytes replaced,
// which parses: the null comes from the encoding alone.
TEST(FfiParseStream, NullForTextThatIsNotUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {"[SCHEMA:T]\na:str\n[DATA]\n\xff\n", "[SCHEMA:T]\na:str\n[DATA]\ny\n"},
      {"[SCHEMA:T]\na:str\n[DATA]\nok\n\xc0\xaf\n", "[SCHEMA:T]\na:str\n[DATA]\nok\n/\n"},  // overlong
      {"[SCHEMA:T]\na:str\n[DATA]\n\xed\xa0\x80\n", "[SCHEMA:T]\na:str\n[DATA]\n\xed\x9f\xbf\n"},  // U+D800
      {"[CALL]\n[get\xe9]\ncity:Paris\n", "[CALL]\n[get\xc3\xa9]\ncity:Paris\n"},
      {"[SCHEMA:T]\na:str\n[DATA]\nx\n\xe2\x82", "[SCHEMA:T]\na:str\n[DATA]\nx\n\xe2\x82\xac"},  // cut
  };
  for (const auto& [bad, good] : cases) {
    std::unique_ptr<char, Freer> parsed(quorvil_parse(bad.c_str()));
    EXPECT_EQ(parsed, nullptr) << bad;
    parsed.reset(quorvil_parse(good.c_str()));
    EXPECT_NE(parsed, nullptr) << good;
  }
}

// Random texts of data blocks, schemas and stray lines, most of which parse:
// cells of every length around the word size, separators, escapes, padding.
TEST(FfiParseStream, MatchesTheMessageListOnGeneratedTexts) {
  std::mt19937 rng(9);
  auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  static constexpr std::array<std::string_view, 16> kPieces = {
      "a", "0", "xyz", "abcdefgh", " ", "\t", "_", "|", "\"", "\\", "\x01", "\xC3\xA9", "\xC2\xA0", "[", "]", ":"};
  auto cell = [&] {
    std::string s;
    for (int n = between(0, 5); n > 0; --n) s.append(kPieces[static_cast<std::size_t>(between(0, 15))]);
    return s;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int blocks = between(1, 4); blocks > 0; --blocks) {
      const int width = between(1, 6);
      if (between(0, 3) != 0) {
        text += "[SCHEMA:L" + std::to_string(blocks) + "]\n";
        for (int f = 0; f < width; ++f) text += (f ? "|f" : "f") + std::to_string(f) + ":str";
        text += '\n';
      }
      text += between(0, 5) == 0 ? "[DATA] \r\n" : "[DATA]\n";
      for (int rows = between(0, 6); rows > 0; --rows) {
        // Mostly the schema's width, sometimes one off, which must fail.
        const int cells = between(0, 9) == 0 ? width + between(-1, 1) : width;
        for (int c = 0; c < cells; ++c) text += (c ? "|" : "") + cell();
        text += between(0, 4) == 0 ? "\r\n" : "\n";
      }
      if (between(0, 2) == 0) text += "\nstray line\n";
    }
    expect_same_as_message_list(text);
  }
}

}  // namespace
}  // namespace quorvil
