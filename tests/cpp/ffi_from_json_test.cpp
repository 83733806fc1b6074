// quorvil_from_json at the C face: the frame (null, UTF-8, NUL), JSON errors,
// empty results, and inputs that stress the import.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "quorvil.h"

namespace {

struct Freer {
  void operator()(char* p) const { quorvil_free_string(p); }
};

// The result as a string, or nullopt for a null result.
std::optional<std::string> from_json(const char* json) {
  std::unique_ptr<char, Freer> result(quorvil_from_json(json));
  if (!result) return std::nullopt;
  return std::string(result.get());
}

TEST(FfiFromJson, NullForArgumentsThatAreNotOneJsonValue) {
  EXPECT_EQ(from_json(nullptr), std::nullopt);
  const char* bad[] = {
      "",                                 // no value
      "[1,2",                             // array never closed
      "{\"a\":1} x",                      // trailing characters
      "{\"a\":1}{}",                      // two values
      "{'a':1}",                          // not JSON
      "{\"a\":1e999}",                    // beyond the float range
      "\"\xff\"",                         // not UTF-8
      "{\"g\":[{\"a\":\"\xc3\"}]}",       // cut UTF-8 sequence
      "[1,\xc3\xa9]",                     // UTF-8 outside a string
      "{\"\xed\xa0\x80\":1}",             // a surrogate's bytes in a key
      "[\"\xc0\xaf\"]",                   // an overlong sequence
      "[\"\\u00e9\xe3\x81\"]",            // cut sequence after an escape
      "\"a\xe3\x81",                      // cut sequence at the end of the text
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_EQ(from_json(text), std::nullopt);
  }
}

TEST(FfiFromJson, EmptyTextForDocumentsWithNothingToImport) {
  for (const char* text :
       {"[]", "42", "{}", " {} \n", "null", "\"s\"", "[{\"a\":1}]", "{\"a\":{\"b\":1}}"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(from_json(text), std::optional<std::string>(""));
  }
}

TEST(FfiFromJson, EveryMessageFollowedByALineFeed) {
  EXPECT_EQ(from_json(R"({"g":[{"a":1}]})"), "[SCHEMA:g]\nID:int|a:int\n\n[DATA]\n1|1\n\n");
  EXPECT_EQ(from_json(R"({"call":{"function":"f","arguments":{"x":"y"}}})"),
            "[CALL]\n[f]\nx:y\n\n");
  EXPECT_EQ(from_json(" \t\r\n{\"call\":{}}\r\n "), "[CALL]\n[Unknown]\n\n");
}

TEST(FfiFromJson, RepeatedKeyKeepsTheLastValue) {
  EXPECT_EQ(from_json(R"({"g":[{"a":1}],"g":[{"b":2}]})"),
            "[SCHEMA:g]\nID:int|b:int\n\n[DATA]\n1|2\n\n");
  EXPECT_EQ(from_json(R"({"call":{"function":"f","function":"h"}})"), "[CALL]\n[h]\n\n");
}

TEST(FfiFromJson, NulInsideAStringGivesNull) {
  EXPECT_EQ(from_json(R"({"call":{"function":"a\u0000b"}})"), std::nullopt);
  EXPECT_EQ(from_json(R"({"g":[{"a":"\u0000"}]})"), std::nullopt);
  // Written as JSON text inside a cell, the NUL stays escaped.
  EXPECT_EQ(from_json(R"({"g":[{"a":["\u0000"]}]})"),
            "[SCHEMA:g]\nID:int|a:str\n\n[DATA]\n1|[\"\\u0000\"]\n\n");
}

TEST(FfiFromJson, OddKeys) {
  EXPECT_EQ(
      from_json(R"({"g":[{"":1,"ID":2,"@x.ID":3,"a|b":4,"a:b":5,"\u00e9":6}]})"),
      "[SCHEMA:g]\nID:int|:int|%40x.ID:int|a%3Ab:int|a%7Cb:int|\xc3\xa9:int\n\n[DATA]\n2|1|3|5|4|6\n\n");
  EXPECT_EQ(from_json(R"({"ID":[{"ID":{"ID":1}}]})"), "[SCHEMA:ID]\nID:int\n\n[DATA]\n1\n1\n\n");
}

std::string nested(int levels, const char* open, const char* close, const char* inner) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += open;
  text += inner;
  for (int i = 0; i < levels; ++i) text += close;
  return text;
}

TEST(FfiFromJson, NestingUpTo127Levels) {
  // Root, spec, then 125 objects under "a": 127 levels.
  std::string deepest =
      R"({"apiVersion":"v","kind":"K","spec":)" + nested(125, R"({"a":)", "}", "{}") + "}";
  auto text = from_json(deepest.c_str());
  ASSERT_TRUE(text.has_value());
  // 125 "a" records, the innermost (made last, stored first) empty; the
  // schema grows by the reference the next one out carries.
  EXPECT_NE(text->find("[SCHEMA:a]\nID:int|a:@a.ID\n\n[DATA]\n125|_\n124|125\n"),
            std::string::npos);
  EXPECT_NE(text->find("\n1|2\n\n[SCHEMA:K]\nID:int|a:@a.ID\n\n[DATA]\n1|1\n\n"),
            std::string::npos);

  std::string too_deep =
      R"({"apiVersion":"v","kind":"K","spec":)" + nested(126, R"({"a":)", "}", "{}") + "}";
  EXPECT_EQ(from_json(too_deep.c_str()), std::nullopt);

  // Arrays of objects nest too: 63 levels of {"a":[ ... ]} plus the root.
  std::string arrays = R"({"g":[)" + nested(62, R"({"a":[)", "]}", "{}") + "]}";
  auto array_text = from_json(arrays.c_str());
  ASSERT_TRUE(array_text.has_value());
  EXPECT_NE(array_text->find("[SCHEMA:a]"), std::string::npos);
}

TEST(FfiFromJson, HugeArrays) {
  const int count = 100000;
  std::string doc = R"({"total":100000,"g":[)";
  for (int i = 0; i < count; ++i) {
    if (i) doc += ',';
    doc += R"({"n":)" + std::to_string(i) + "}";
  }
  doc += "]}";
  auto text = from_json(doc.c_str());
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find("\n100000|1|99999\n"), std::string::npos);

  std::string numbers = "[";
  for (int i = 0; i < count; ++i) numbers += (i ? ",1" : "1");
  numbers += "]";
  EXPECT_EQ(from_json(numbers.c_str()), std::optional<std::string>(""));
}

}  // namespace
