// Cell typing: the integer and float readings of typed fields and
// parse_value_string, the reading every other cell goes through.

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "export_test_support.h"
#include "json/export_cells.h"
#include "json_tree/export_tree.h"
#include "json_tree/writer.h"

namespace quorvil::json {
namespace {

using testing::convert_cell;
using testing::parse_value_string;
using testing::read_float;
using testing::read_integer;

// "" stands for "does not apply".
std::string text_of(const std::optional<Value>& value) { return value ? to_text(*value) : ""; }

// One cell and the text its reading must give. An empty expected text is free to mean "does not
// apply" because no JSON value is written as nothing: an empty string value is written as two
// quote characters.
struct Case {
  const char* cell;
  const char* expected;  // compact JSON text of the value
};

// Accepts one optional sign and ASCII digits, with leading zeros dropped, within the signed 64-bit
// range. Both ends of that range are listed next to their first neighbour outside it, so an
// overflow check that is off by one fails here.
TEST(ExportCells, IntegerReading) {
  const Case cases[] = {
      {"0", "0"},
      {"+5", "5"},
      {"-5", "-5"},
      {"-0", "0"},
      {"007", "7"},
      {"+007", "7"},
      {"9223372036854775807", "9223372036854775807"},
      {"-9223372036854775808", "-9223372036854775808"},
      // Beyond the signed range, or not the grammar: does not apply.
      {"9223372036854775808", ""},
      {"-9223372036854775809", ""},
      {"99999999999999999999999", ""},
      {"", ""},
      {"+", ""},
      {"-", ""},
      {"+-1", ""},
      {" 1", ""},
      {"1 ", ""},
      {"1.0", ""},
      {"1e3", ""},
      {"0x1F", ""},
      {"1_000", ""},
      {"\xEF\xBC\x91", ""},  // fullwidth digit one
  };
  for (const auto& c : cases) EXPECT_EQ(text_of(read_integer(c.cell)), c.expected) << c.cell;
}

// The text of a value does not show its kind, so it is checked apart: zero and above are held as
// UInt, even when written "-0", and only negative values as Int. Each cell here must have a
// reading, since the optional is dereferenced unchecked.
TEST(ExportCells, IntegerKindFollowsSign) {
  EXPECT_EQ(read_integer("+5")->kind(), Kind::UInt);
  EXPECT_EQ(read_integer("-0")->kind(), Kind::UInt);
  EXPECT_EQ(read_integer("-1")->kind(), Kind::Int);
  EXPECT_EQ(read_integer("-9223372036854775808")->as_int(), std::numeric_limits<std::int64_t>::min());
}

// Three outcomes are kept apart: a finite number, null for a cell that reads as a float but is not
// finite, and no value for a cell outside the grammar. Range is judged on the whole number, not on
// its exponent: "0.001e310" is 1e307 and fits, while "1000e306" is 1e309 and becomes null.
TEST(ExportCells, FloatReading) {
  const Case cases[] = {
      {"2", "2.0"},
      {"1e3", "1000.0"},
      {"1E3", "1000.0"},
      {"1.", "1.0"},
      {".5", "0.5"},
      {"+.5e-1", "0.05"},
      {"-1.5", "-1.5"},
      {"-0", "-0.0"},
      {"0.1", "0.1"},
      {"007.50", "7.5"},
      {"1e+2", "100.0"},
      {"123456789012345678901234567890", "1.2345678901234568e+29"},
      {"0.001e310", "1e+307"},
      {"5e-324", "5e-324"},
      // Too small for a double: rounds to zero, keeping the sign.
      {"1e-400", "0.0"},
      {"-1e-400", "-0.0"},
      {"0.00001e-320", "0.0"},
      // Not finite: null.
      {"nan", "null"},
      {"NaN", "null"},
      {"-nan", "null"},
      {"inf", "null"},
      {"+INF", "null"},
      {"-Infinity", "null"},
      {"iNfInItY", "null"},
      {"1e400", "null"},
      {"-1e400", "null"},
      {"1000e306", "null"},
      {"1e99999999999999999999999", "null"},
      // Not the grammar: does not apply.
      {"", ""},
      {"+", ""},
      {".", ""},
      {"-.", ""},
      {"e5", ""},
      {".e5", ""},
      {"1e", ""},
      {"1e+", ""},
      {"1.2.3", ""},
      {"1,5", ""},
      {" 1", ""},
      {"1 ", ""},
      {"infin", ""},
      {"nan(1)", ""},
      {"0x10", ""},
      {"++1", ""},
      {"1d", ""},
  };
  // EXPECT_EQ carries on after a mismatch, so one run reports every failing cell, each named by
  // the streamed text.
  for (const auto& c : cases) EXPECT_EQ(text_of(read_float(c.cell)), c.expected) << c.cell;
}

// A cell that is JSON, with whitespace around it allowed, becomes that value, and anything else
// stays text unchanged, spaces included: " 12 " gives 12 but "Ann " keeps its space. Integers stay
// exact up to 18446744073709551615 and turn into floats one above it. Object keys come out sorted,
// and the last of two equal keys wins.
TEST(ExportCells, ParseValueString) {
  const Case cases[] = {
      {"Ann", R"("Ann")"},
      {"", R"("")"},
      {"42", "42"},
      {"0", "0"},
      {"-7", "-7"},
      {"-0", "-0.0"},
      {"1.5", "1.5"},
      {"1e3", "1000.0"},
      {"18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", "1.8446744073709552e+19"},
      {"-9223372036854775809", "-9.223372036854776e+18"},
      {"true", "true"},
      {"false", "false"},
      {"null", "null"},
      {R"("quoted")", R"("quoted")"},
      {R"("a\tb")", R"("a\tb")"},
      {"[1,2]", "[1,2]"},
      {R"({"b":1,"a":[true]})", R"({"a":[true],"b":1})"},
      {R"({"a":1,"a":2})", R"({"a":2})"},
      {" 12 ", "12"},
      {"\t\r\n12\n", "12"},
      {"12\t", "12"},
      {"-12 ", "-12"},
      {"1.5e3 ", "1500.0"},
      {"true \n", "true"},
      {" null", "null"},
      {" \"s\" ", R"("s")"},
      // Not JSON: the text itself.
      {"007", R"("007")"},
      {"1e400", R"("1e400")"},
      {"+5", R"("+5")"},
      {"1.", R"("1.")"},
      {".5", R"(".5")"},
      {"12 apples", R"("12 apples")"},
      {"tru", R"("tru")"},
      {"nullx", R"("nullx")"},
      {"True", R"("True")"},
      {"NaN", R"("NaN")"},
      {"[1,2", R"("[1,2")"},
      {"'a'", R"("'a'")"},
      {"2024-01-01", R"("2024-01-01")"},
      {"-", R"("-")"},
      {"-x", R"("-x")"},
      {"--1", R"("--1")"},
      {"0.5.1", R"("0.5.1")"},
      {"1e5x", R"("1e5x")"},
      {"1 2", R"("1 2")"},
      {"n", R"("n")"},
      {"no", R"("no")"},
      {"f", R"("f")"},
      {"truex", R"("truex")"},
      {"true false", R"("true false")"},
      {"Ann ", R"("Ann ")"},
      {"\"unterminated", R"("\"unterminated")"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_text(parse_value_string(c.cell)), c.expected) << c.cell;
}

TEST(ExportCells, ParseValueStringNestingLimit) {
  // 127 nested arrays are the deepest that still parse. One level more is not an error: the cell
  // falls back to its own text, as other unparsable cells do.
  std::string deepest_allowed = std::string(127, '[') + std::string(127, ']');
  EXPECT_TRUE(parse_value_string(deepest_allowed).is_array());
  std::string too_deep = std::string(128, '[') + std::string(128, ']');
  // Compared as a Value, which shows that the whole text is kept as a string.
  EXPECT_EQ(parse_value_string(too_deep), Value(too_deep));
}

// The type's own reading is tried first, and a cell it does not apply to goes through
// parse_value_string. So "7.5" in an Int field is still 7.5, and 9223372036854775808, too big for
// the integer reading, is still a number. A null from the float reading counts as an answer:
// "1e400" is null in a Float field but stays text in a Str field.
TEST(ExportCells, ConvertCellByType) {
  struct TypedCase {
    ast::TypeKind kind;
    const char* cell;
    const char* expected;
  } cases[] = {
      {ast::TypeKind::Int, "+5", "5"},
      {ast::TypeKind::Int, "007", "7"},
      {ast::TypeKind::Int, "7.5", "7.5"},
      {ast::TypeKind::Int, "abc", R"("abc")"},
      {ast::TypeKind::Int, "", R"("")"},
      {ast::TypeKind::Int, "9223372036854775808", "9223372036854775808"},
      {ast::TypeKind::Int, "true", "true"},
      {ast::TypeKind::Float, "2", "2.0"},
      {ast::TypeKind::Float, "NaN", "null"},
      {ast::TypeKind::Float, "1e400", "null"},
      {ast::TypeKind::Float, "1,5", R"("1,5")"},
      {ast::TypeKind::Float, "[1]", "[1]"},
      {ast::TypeKind::Str, "12", "12"},
      {ast::TypeKind::Str, "007", R"("007")"},
      {ast::TypeKind::Str, "-0", "-0.0"},
      {ast::TypeKind::Str, "1e400", R"("1e400")"},
      {ast::TypeKind::Any, "[1,2]", "[1,2]"},
      {ast::TypeKind::Any, "x", R"("x")"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_text(convert_cell(c.kind, c.cell)), c.expected) << c.cell;
}

}  // namespace
}  // namespace quorvil::json
