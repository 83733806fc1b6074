/*
 * Checks the text that the JSON writers give for floats, strings and whole values, and the member
 * sorting that objects rely on. Floats and strings go through the appending functions of
 * json_codec, whole values through to_text. The last two tests call sort_last_wins directly, on a
 * small and on a large object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json_codec/writer.h"
#include "json_tree/writer.h"

namespace quorvil::json {
namespace {

std::string float_text(double d) {
  std::string out;
  append_float(out, d);
  return out;
}

// Plain notation covers 0.00001 up to below 1e16, with ".0" added to whole numbers; beyond that an
// exponent is used. Near 1234567890123456.7 doubles lie 0.25 apart, so the stored value is .75 and
// the text ends in .8.
TEST(JsonWriter, FloatForms) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {1.0, "1.0"},
      {0.25, "0.25"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {1.5e-7, "1.5e-7"},
      {2.5e300, "2.5e+300"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-2.5, "-2.5"},
      {123456.789, "123456.789"},
      {0.1, "0.1"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {5e-324, "5e-324"},
      {1234567890123456.7, "1234567890123456.8"},
      {12345678901234567.0, "1.2345678901234568e+16"},
      {100.0, "100.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(float_text(c.value), c.text) << c.text;
}

TEST(JsonWriter, NonFiniteHasNoJsonFormAndBecomesNull) {
  EXPECT_EQ(float_text(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(float_text(std::nan("")), "null");
}

TEST(JsonWriter, StringEscaping) {
  std::string out;
  // The length 16 ends the literal after the two bytes of \xC3\xA9; the NUL is appended
  // separately.
  append_string(out, std::string("a\"b\\c/\b\f\n\r\t\x01\x1f\x7f\xC3\xA9", 16) + std::string(1, '\0'));
  EXPECT_EQ(out, "\"a\\\"b\\\\c/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\xC3\xA9\\u0000\"");
}

TEST(JsonWriter, CompactValuesKeepMemberOrder) {
  // Members are set as b, B, a, yet come out as B, a, b: byte order, not insertion order.
  Object o;
  set(o, "b", Value(Array{Value(std::uint64_t{1}), Value(std::int64_t{-2}), Value(true), Value(Null{})}));
  set(o, "B", Value("x"));
  set(o, "a", Value(Object{}));
  EXPECT_EQ(to_text(Value(std::move(o))), R"({"B":"x","a":{},"b":[1,-2,true,null]})");
}

TEST(JsonValue, SortLastWinsKeepsTheLastRepeat) {
  Object o{{"b", Value(std::uint64_t{1})}, {"a", Value(std::uint64_t{2})}, {"b", Value(std::uint64_t{3})}};
  sort_last_wins(o);
  ASSERT_EQ(o.size(), 2u);
  EXPECT_EQ(o[0].key, "a");
  EXPECT_EQ(o[1].key, "b");
  EXPECT_EQ(o[1].value, Value(std::uint64_t{3}));
}

TEST(JsonValue, SortLastWinsOnLargeObjectsMatchesSmallOnes) {
  // Above the insertion-sort size the general path must give the same order
  // and the same winners.
  Object o;
  // Each round pushes the same 20 distinct keys, giving 60 members with values from 0, 100 and 200
  // upwards.
  for (int round = 0; round < 3; ++round) {
    for (int k = 19; k >= 0; --k) {
      o.push_back({"k" + std::to_string(k % 10) + std::to_string(k), Value(std::uint64_t(round * 100 + k))});
    }
  }
  sort_last_wins(o);
  ASSERT_EQ(o.size(), 20u);
  // Strictly rising keys prove both the order and the absence of repeats.
  for (std::size_t i = 1; i < o.size(); ++i) EXPECT_LT(o[i - 1].key, o[i].key);
  // Only the last round's values reach 200, so a smaller one means an earlier repeat won.
  for (const Member& m : o) EXPECT_GE(m.value.as_uint(), 200u) << m.key;
}

}  // namespace
}  // namespace quorvil::json
