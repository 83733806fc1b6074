/*
 * Feeds whole texts to the parser and compares the messages, or the display text of the error,
 * with values written out by hand. Texts that must parse go through parsed() and those that must
 * not through failure(). Two tests work on random texts instead, where either outcome is possible:
 * they run two parses of the same content and require them to agree, one varying the line endings,
 * the other replacing parse() by parse_into() with a sink of its own. Both draw from random_text()
 * with fixed seeds, so a failing round comes back on the next run.
 */
#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "parser/parser.h"
#include "parser/record_reader.h"
#include "parser_test_support.h"

namespace quorvil::parser {
namespace {

using namespace testing;

// Puts a carriage return before each line feed and adds no ending of its own: `a\nb` becomes
// `a\r\nb`, with the last line still unterminated.
std::string with_crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// One block of each kind, giving five messages. The blank line ends the data block, and the text
// closes with the error message, so cutting the final line feed leaves a line with content as the
// unterminated one.
const char* const kMixedText =
    "[SCHEMA:T]\n"
    "a:int|b:str\n"
    "[DATA]\n"
    "1|x\n"
    "2|_\n"
    "\n"
    "[FUNCTIONS]\n"
    "[f]\n"
    "DESC[does f]\n"
    "IN[a:int*]\n"
    "OUT[]\n"
    "[CALL]\n"
    "[f]\n"
    "a:1\n"
    "[RESULT]\n"
    "[r:int]\n"
    "7\n"
    "[STATUS:str]\n"
    "ERROR\n"
    "[ERROR:str]\n"
    "boom\n";

TEST(ParseLines, EmptyAndBlankTextsHaveNoMessages) {
  for (const char* text : {"", "\n", "\n\n\n", "  \t\n\r\n \xC2\xA0\n", "\r\n"}) {
    EXPECT_TRUE(parsed(text).empty()) << text;
  }
}

TEST(ParseLines, CrlfAndFinalLineFeedDoNotMatter) {
  Messages expected = parsed(kMixedText);
  // Stops the test if the reference parse came out short, since the comparisons below would also
  // hold between equally incomplete results.
  ASSERT_EQ(expected.size(), 5u);
  std::string no_final = kMixedText;
  no_final.pop_back();
  EXPECT_EQ(parsed(no_final), expected);
  EXPECT_EQ(parsed(with_crlf(kMixedText)), expected);
  EXPECT_EQ(parsed(with_crlf(no_final)), expected);
}

// Two parses with the same messages, or failing with the same error.
::testing::AssertionResult same_outcome(std::string_view a, std::string_view b) {
  auto ra = parse(a);
  auto rb = parse(b);
  // Once the outcomes differ, exactly one side holds an error, and testing `ra` tells which, so
  // error() is read just on the side that failed. Past this block both succeeded or both failed,
  // and `ra` alone can choose between values and errors.
  if (ra.ok() != rb.ok()) {
    return ::testing::AssertionFailure() << (ra ? "only the second fails: " + rb.error().text
                                                : "only the first fails: " + ra.error().text);
  }
  if (ra ? ra.value() == rb.value() : ra.error() == rb.error()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << (ra ? ::testing::PrintToString(ra.value()) + " vs " +
                                                    ::testing::PrintToString(rb.value())
                                              : ra.error().text + " vs " + rb.error().text);
}

// A random text of notation lines, near misses and stray bytes.
std::string random_text(std::mt19937& rng) {
  // `\xE2\x80` and `\xC2` are multi-byte UTF-8 sequences cut short, which trimming meets at the
  // edge of a line or directly before a pad. `x\ry` has a carriage return that is not part of a
  // line ending.
  static const char* const kLines[] = {
      "", " ", "\xC2\xA0", "\xE3\x80\x80", "\xE2\x80", "\xC2", "\r", "x\ry", "hello", "[", "]", "[]", "[x]",
      "[SCHEMA:T]", "[SCHEMA:", "a:int|b:str", "a:int", "a:@T.id*", "a:date", "a:", ":", "|", "1|2", "1", "_|_",
      "[DATA]", "[DATA]x", "[FUNCTIONS]", "[f]", "DESC[d]", "DESC[", "IN[a:int*]", "IN[]", "OUT[b:str]", "OUT[",
      "[CALL]", "k:v", "k", "[RESULT]", "[r:int]", "[STATUS:str]", "SUCCESS", "ERROR", "[ERROR:str]", "oops",
  };
  static const char* const kPads[] = {"", " ", "\t", "\xC2\xA0"};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kLines) - 1);
  std::uniform_int_distribution<int> count(1, 24);
  // The upper bound is the last index of kPads and has to follow when a pad is added or removed;
  // `pick` takes its bound from the array itself.
  std::uniform_int_distribution<int> pad(0, 3);
  std::string text;
  for (int n = count(rng); n > 0; --n) {
    // Empty pieces at the start leave no line feed behind, while an empty last piece leaves one at
    // the end: the pieces ``, `1`, `` give `1\n`. The result can also be empty altogether.
    if (!text.empty()) text += '\n';
    text += kPads[pad(rng)];
    text += kLines[pick(rng)];
    text += kPads[pad(rng)];
  }
  return text;
}

// Line endings never change the outcome, and (under the sanitizers) nothing
// reads astray.
TEST(ParseLines, LineEndingsNeverChangeTheOutcome) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 20000; ++round) {
    const std::string text = random_text(rng);
    ASSERT_TRUE(same_outcome(text, with_crlf(text))) << ::testing::PrintToString(text);
    // A line feed after a text that already ends in one would add a blank line, and that can
    // change the outcome: `[CALL]\n` fails with Unexpected End of File, `[CALL]\n\n` with a
    // malformed line. The empty test comes first because back() needs a character.
    if (!text.empty() && text.back() != '\n') {
      ASSERT_TRUE(same_outcome(text, text + "\n")) << ::testing::PrintToString(text);
      ASSERT_TRUE(same_outcome(text, text + "\r\n")) << ::testing::PrintToString(text);
    }
  }
}

// Collects the messages of a parse as parse() does, but cuts the rows of
// data blocks itself: the parser hands it lines, never cells.
class RowCuttingSink final : public BlockSink {
 public:
  RowCuttingSink() : BlockSink(true) {}

  // Finished blocks are appended here and data blocks in data_end(), both to the same list, so the
  // messages keep the order in which the blocks end.
  void message(AgentMessage&& message) override { messages.push_back(std::move(message)); }
  void data_begin(const std::string* schema_label) override {
    // data_end() moves the previous block away, so each block has to start from a new value or it
    // could inherit old rows. A null label leaves schema_label at nullopt, the form a data block
    // without a schema has.
    data = DataBlock{};
    if (schema_label != nullptr) data.schema_label = *schema_label;
  }
  void data_row(std::string_view, std::span<const std::string_view>) override { ++rows_handed_as_cells; }
  // Returns the number of cells cut, the figure a width check needs: `3` under a schema of two
  // fields gives 1. The row is stored before its width is known to fit, which does no harm here
  // because the test ignores the messages once the parse fails.
  std::size_t data_line(std::string_view line, std::size_t) override {
    Record& record = data.records.emplace_back();
    cut_cells(line, [&](std::string_view cell) { record.emplace_back(cell); });
    return record.size();
  }
  void data_end() override { messages.emplace_back(std::move(data)); }

  Messages messages;
  int rows_handed_as_cells = 0;

 private:
  // Inside this class the member hides the builder function data().
  DataBlock data;
};

TEST(ParseInto, ASinkThatCutsItsRowsSeesWhatParseSees) {
  // The same messages, or the same error, with every row checked against
  // its schema's width; padded cells, "_" and rows too wide or too narrow
  // among the random texts and the fixed ones.
  std::mt19937 rng(7);
  // The second text is a row too few cells wide and the third one too many. In the fourth, rows
  // before the schema may have any width, but `1|2|3|||` under three fields cuts into six cells,
  // as each trailing bar adds an empty one. The last has a long row that fits and then one with a
  // single cell where two are due.
  std::vector<std::string> texts = {
      "[SCHEMA:T]\na:int|b:str\n[DATA]\n 1 |\t_\n_|x y\n2|\xC2\xA0z\xC2\xA0\n",
      "[SCHEMA:T]\na:int|b:str\n[DATA]\n1|x\n3\n",
      "[SCHEMA:T]\na:int\n[DATA]\n1|2|3\n",
      "[DATA]\n1|2|3\n4\n\n[SCHEMA:T]\na:int|b:str|c:str\n[DATA]\n1|2|3|||\n",
      "[SCHEMA:W]\na:str|b:str\n[DATA]\n" + std::string(70000, 'x') + "|y\n" + std::string(70000, 'x') + "\n",
  };
  for (int round = 0; round < 5000; ++round) texts.push_back(random_text(rng));
  for (const std::string& text : texts) {
    auto expected = parse(text);
    // The sink gathers messages without ever clearing them, so each text needs a new one.
    RowCuttingSink sink;
    auto read = parse_into(text, sink);
    // Has to stop the test on a mismatch, because the branches below read value() or error() from
    // both results on the strength of one check.
    ASSERT_EQ(read.ok(), expected.ok()) << ::testing::PrintToString(text);
    if (expected) {
      EXPECT_EQ(sink.messages, expected.value()) << ::testing::PrintToString(text);
    } else {
      EXPECT_EQ(read.error(), expected.error()) << ::testing::PrintToString(text);
    }
    EXPECT_EQ(sink.rows_handed_as_cells, 0);
  }
}

TEST(ParseLines, CarriageReturnInsideALineIsKept) {
  auto messages = parsed("[CALL]\n[f]\nk:a\rb\r\n");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(std::get<CallBlock>(messages[0]).arguments, (std::vector<Argument>{{"k", "a\rb"}}));
}

TEST(ParseLines, LinesOutsideBlocksAreSkipped) {
  EXPECT_TRUE(parsed("hello\n[DATA]x\n[data]\n[DATA] x\n[SCHEMA]\nid:int\n[Call]\n").empty());
  // "[SCHEMA]" is no schema header, so "id:int" after it is skipped too.
  EXPECT_EQ(parsed("note\n[DATA]\n1\n"), (Messages{data(std::nullopt, {{"1"}})}));
}

// The definition line is trimmed as a whole before it is cut, so ` a:int ` names the field `a`.
// Spaces next to a cut inside the line stay in the name, as the DefinitionLine test shows.
TEST(ParseLines, HeadersAreComparedTrimmed) {
  // U+3000 and U+00A0 around headers, a tab and NEL (U+0085) around a record.
  EXPECT_EQ(parsed("\xE3\x80\x80[SCHEMA:T]\xC2\xA0\n a:int \n\t[DATA]\xE3\x80\x80\n\xC2\x85 1\t\n"),
            (Messages{schema("T", {{"a", kInt}}), data("T", {{"1"}})}));
}

TEST(ParseSchema, DefinitionLine) {
  EXPECT_EQ(parsed("[SCHEMA:User]\nid:int|name:str\n"), (Messages{schema("User", {{"id", kInt}, {"name", kStr}})}));
  // No schema for User appears in this text: a reference is split into label and field but not
  // looked up while parsing.
  EXPECT_EQ(parsed("[SCHEMA:P]\nowner:@User.id|x:float|y:any\n"),
            (Messages{schema("P", {{"owner", ref("User", "id")}, {"x", kFloat}, {"y", kAny}})}));
  // Names are kept as cut; types are trimmed and lose their "*" markers.
  EXPECT_EQ(parsed("[SCHEMA:P]\nid : int | b:str*\n"), (Messages{schema("P", {{"id ", kInt}, {" b", kStr}})}));
}

TEST(ParseSchema, Labels) {
  // The closing bracket may be missing or repeated, and a repeated `[SCHEMA:` prefix is stripped
  // as well, but a bracket or space within the label stays.
  struct Case {
    const char* header;
    const char* label;
  } cases[] = {
      {"[SCHEMA:User]", "User"},
      {"[SCHEMA:]", ""},
      {"[SCHEMA:User", "User"},
      {"[SCHEMA:User]]", "User"},
      {"[SCHEMA:[SCHEMA:User]", "User"},
      {"[SCHEMA:a]b]", "a]b"},
      {" \xC2\xA0[SCHEMA:U s]\xE3\x80\x80", "U s"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parsed(std::string(c.header) + "\na:int\n"), (Messages{schema(c.label, {{"a", kInt}})})) << c.header;
  }
}

TEST(ParseSchema, TheDefinitionLineIsTakenWhateverItHolds) {
  // A header on the definition line is read as field definitions.
  EXPECT_EQ(failure("[SCHEMA:A]\n[DATA]\n1\n"), "Malformed line: Invalid field definition: [DATA]");
}

TEST(ParseData, RecordsFollowTheCurrentSchema) {
  EXPECT_EQ(parsed("[SCHEMA:T]\na:int|b:str\n[DATA]\n1|x\n2|_\n"),
            (Messages{schema("T", {{"a", kInt}, {"b", kStr}}), data("T", {{"1", "x"}, {"2", ""}})}));
}

TEST(ParseData, WithoutSchemaAnyWidthIsAccepted) {
  EXPECT_EQ(parsed("[DATA]\n1|2|3\n4\n\n"), (Messages{data(std::nullopt, {{"1", "2", "3"}, {"4"}})}));
  // A header without rows still gives a message, with no records in it.
  EXPECT_EQ(parsed("[DATA]\n"), (Messages{data(std::nullopt, {})}));
}

// Just a lone `_` left after trimming means empty; `__` is ordinary text. Bars separate rather
// than end cells, so a row of one bar has two empty cells.
TEST(ParseData, CellsAreTrimmed) {
  EXPECT_EQ(parsed("[DATA]\n a | b \n_| _ |__\n\xC2\xA0x\xE3\x80\x80|\xE3\x80\x80_\xC2\xA0|\n|\n"),
            (Messages{data(std::nullopt, {{"a", "b"}, {"", "", "__"}, {"x", "", ""}, {"", ""}})}));
}

TEST(ParseData, BlankLineOrBracketLineEndsTheBlock) {
  EXPECT_EQ(parsed("[DATA]\n1\n\n2\n"), (Messages{data(std::nullopt, {{"1"}})}));
  EXPECT_EQ(parsed("[DATA]\n1\n \t\n2\n"), (Messages{data(std::nullopt, {{"1"}})}));
  EXPECT_EQ(parsed("[DATA]\n1\n[x]\n2\n"), (Messages{data(std::nullopt, {{"1"}})}));
  // The bracket line that ends a block is read again as a header, which is why the second `[DATA]`
  // opens a block, whereas `[x]` above is skipped along with the `2` after it.
  EXPECT_EQ(parsed("[DATA]\n1\n[DATA]\n2\n"), (Messages{data(std::nullopt, {{"1"}}), data(std::nullopt, {{"2"}})}));
}

// The first data block comes before any schema and so has no label. The later definition of T
// replaces the earlier one, under which `1|2` would fail with one field expected and two found,
// and the call in between does not reset it.
TEST(ParseData, LatestSchemaWins) {
  EXPECT_EQ(parsed("[DATA]\n1|2\n[SCHEMA:T]\na:int\n[SCHEMA:T]\na:int|b:int\n[CALL]\n[f]\n[DATA]\n1|2\n"),
            (Messages{data(std::nullopt, {{"1", "2"}}), schema("T", {{"a", kInt}}),
                      schema("T", {{"a", kInt}, {"b", kInt}}), CallBlock{"f", {}}, data("T", {{"1", "2"}})}));
}

TEST(ParseData, EachParseStartsWithoutSchema) {
  // If this schema outlived its parse, the two cells of `1|2` below would be a mismatch with its
  // single field.
  ASSERT_EQ(parsed("[SCHEMA:T]\na:int\n").size(), 1u);
  EXPECT_EQ(parsed("[DATA]\n1|2\n"), (Messages{data(std::nullopt, {{"1", "2"}})}));
}

// Every failure of the parser, with its full display text.
TEST(ParseErrors, DisplayTexts) {
  // A final line feed ends a line and does not begin another, so `[SCHEMA:User]\n` runs out of
  // input while `[SCHEMA:User]\n\n` has an empty definition line. An unknown type is quoted as
  // cut, leading space included, but without its `*`: `x: date` shows two spaces after the colon
  // and `x:date*` shows `date`. In results, blank lines are skipped among the rows but are errors
  // around the status.
  struct Case {
    const char* text;
    const char* display;
  } cases[] = {
      // Schema and data blocks.
      {"[SCHEMA:User]", "Unexpected End of File"},
      {"[SCHEMA:User]\n", "Unexpected End of File"},
      {"[SCHEMA:User]\n\n", "Malformed line: Empty definition line for SCHEMA"},
      {"[SCHEMA:User]\n \xE3\x80\x80\nid:int\n", "Malformed line: Empty definition line for SCHEMA"},
      {"[SCHEMA:T]\na:int|\n", "Malformed line: Invalid field definition: "},
      {"[SCHEMA:T]\na:b:c\n", "Malformed line: Invalid field definition: a:b:c"},
      {"[SCHEMA:T]\na:int|id\n", "Malformed line: Invalid field definition: id"},
      {"[SCHEMA:T]\na:date\n", "Unknown type: date"},
      {"[SCHEMA:T]\na:Int\n", "Unknown type: Int"},
      {"[SCHEMA:T]\nx: date\n", "Unknown type:  date"},
      {"[SCHEMA:T]\nx:date*\n", "Unknown type: date"},
      {"[SCHEMA:P]\nowner:@User\n", "Unknown type: @User"},
      {"[SCHEMA:T]\na:int|b:str\n[DATA]\n1|x\n3\n", "Schema mismatch: expected 2 fields, found 1"},
      {"[SCHEMA:T]\na:int\n[DATA]\n1|2|3\n", "Schema mismatch: expected 1 fields, found 3"},
      // Functions blocks.
      {"[FUNCTIONS]\n[f]\nIN[a:int]\n", "Malformed line: Expected DESC, found: IN[a:int]"},
      {"[FUNCTIONS]\n[f]\nDESC[x\n", "Malformed line: Expected DESC, found: DESC[x"},
      {"[FUNCTIONS]\n[f]\n\nDESC[x]\n", "Malformed line: Expected DESC, found: "},
      {"[FUNCTIONS]\n[f]\ndesc[x]\n", "Malformed line: Expected DESC, found: desc[x]"},
      {"[FUNCTIONS]\n[f]\n", "Unexpected End of File"},
      {"[FUNCTIONS]\n[f]\nDESC[x]\n", "Unexpected End of File"},
      {"[FUNCTIONS]\n[f]\nDESC[x]\nIN[]\n", "Unexpected End of File"},
      {"[FUNCTIONS]\n[f]\nDESC[x]\nOUT[]\nIN[]\n", "Malformed line: Expected IN, found: OUT[]"},
      {"[FUNCTIONS]\n[f]\nDESC[x]\nIN[]\n[CALL]\n", "Malformed line: Expected OUT, found: [CALL]"},
      {"[FUNCTIONS]\n[f]\nDESC[x]\nIN[a:int|]\nOUT[]\n", "Malformed line: Invalid parameter definition: "},
      {"[FUNCTIONS]\n[f]\nDESC[x]\nIN[a]\nOUT[]\n", "Malformed line: Invalid parameter definition: a"},
      {"[FUNCTIONS]\n[f]\nDESC[x]\nIN[]\nOUT[a:int:x]\n", "Malformed line: Invalid parameter definition: a:int:x"},
      {"[FUNCTIONS]\n[f]\nDESC[x]\nIN[a:date]\nOUT[]\n", "Unknown type: date"},
      // Call blocks.
      {"[CALL]", "Unexpected End of File"},
      {"[CALL]\nget_weather\n", "Malformed line: Expected [FunctionName], found: get_weather"},
      {"[CALL]\n\n[f]\n", "Malformed line: Expected [FunctionName], found: "},
      {"[CALL]\n[f\n", "Malformed line: Expected [FunctionName], found: [f"},
      {"[CALL]\n[f]\ncity\n", "Malformed line: Expected KEY:VALUE, found: city"},
      // Result blocks.
      {"[RESULT]\n", "Unexpected End of File"},
      {"[RESULT]\n[a:int|b]\n", "Malformed line: Invalid result header: b"},
      {"[RESULT]\n[a:int:x]\n", "Malformed line: Invalid result header: a:int:x"},
      {"[RESULT]\n[a:date]\n", "Unknown type: date"},
      {"[RESULT]\n[]\n1\n2\n", "Unexpected End of File"},
      {"[RESULT]\n[]\n1\n\n", "Unexpected End of File"},
      {"[RESULT]\n[]\n1\n[DATA]\n", "Malformed line: Expected [STATUS:str], found: [DATA]"},
      {"[RESULT]\n[]\n[status:str]\n", "Malformed line: Expected [STATUS:str], found: [status:str]"},
      {"[RESULT]\n[]\n[STATUS:str]\n", "Unexpected End of File"},
      {"[RESULT]\n[]\n[STATUS:str]\nsuccess\n", "Malformed line: Unknown status: success"},
      {"[RESULT]\n[]\n[STATUS:str]\n\nSUCCESS\n", "Malformed line: Unknown status: "},
      {"[RESULT]\n[]\n[STATUS:str]\nSUCCESS\n", "Unexpected End of File"},
      {"[RESULT]\n[]\n[STATUS:str]\nSUCCESS\n[ERROR]\n", "Malformed line: Expected [ERROR:str], found: [ERROR]"},
      {"[RESULT]\n[]\n[STATUS:str]\nSUCCESS\n\n[ERROR:str]\n", "Malformed line: Expected [ERROR:str], found: "},
      // Without its output header, "[STATUS:str]" is taken as the header.
      {"[RESULT]\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n", "Malformed line: Expected [STATUS:str], found: [ERROR:str]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failure(c.text), c.display) << c.text;
    // Many of these messages quote the offending line, so a carriage return left on it would show
    // up in the text.
    EXPECT_EQ(failure(with_crlf(c.text)), c.display) << "CRLF: " << c.text;
  }
}

TEST(ParseErrors, FirstErrorEndsTheParse) {
  // The row `1` passes because no schema is set yet; `1|2` then breaks the one-field schema T. The
  // unknown type `nope` further down must not be the error reported.
  auto result = parse("[DATA]\n1\n[SCHEMA:T]\na:int\n[DATA]\n1|2\n[SCHEMA:U]\nb:nope\n");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), parse_errors::schema_mismatch(1, 2));
}

// Covers the builders directly, including the invalid header and missing schema errors that no
// text in the table above produces.
TEST(ParseErrors, EveryVariantDisplays) {
  EXPECT_EQ(parse_errors::invalid_block_header("[X]").text, "Invalid block header: [X]");
  EXPECT_EQ(parse_errors::unknown_type("date").text, "Unknown type: date");
  EXPECT_EQ(parse_errors::malformed_line("Expected IN, found: ", "x").text, "Malformed line: Expected IN, found: x");
  EXPECT_EQ(parse_errors::missing_schema().text, "Missing schema for data block");
  // The expected count is 2^64 - 1, the largest 64-bit unsigned value, which must print in full
  // and without a sign.
  EXPECT_EQ(parse_errors::schema_mismatch(18446744073709551615ull, 0).text,
            "Schema mismatch: expected 18446744073709551615 fields, found 0");
  EXPECT_EQ(parse_errors::unexpected_eof().text, "Unexpected End of File");
}

}  // namespace
}  // namespace quorvil::parser
