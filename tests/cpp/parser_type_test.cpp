// The type reader and the parameter-list reader.
#include <gtest/gtest.h>

#include "parser/parameter_list.h"
#include "parser/parser.h"
#include "parser/type_reader.h"
#include "parser_test_support.h"

namespace quorvil::parser {
namespace {

using namespace testing;

// Whitespace and stars come off both ends in any mix before the name is compared, while a
// reference keeps the spaces inside it: "@ T . x " gives the label " T " and the field " x".
TEST(ParseType, Reads) {
  struct Case {
    const char* text;
    DslType type;
  } cases[] = {
      {"int", kInt},
      {"str", kStr},
      {"float", kFloat},
      {"any", kAny},
      {" \tint\xE3\x80\x80", kInt},
      {"int*", kInt},
      {"int *", kInt},
      {"int**", kInt},
      {"*int", kInt},
      {"* int * *", kInt},
      {"@Team.id", ref("Team", "id")},
      {" @Team.id* ", ref("Team", "id")},
      {"@.x", ref("", "x")},
      {"@T.", ref("T", "")},
      {"@.", ref("", "")},
      {"@ T . x ", ref(" T ", " x")},
  };
  for (const auto& c : cases) {
    auto type = parse_type(c.text);
    // Asserted, so that value() is not called on an error.
    ASSERT_TRUE(type) << c.text << ": " << type.error().text;
    EXPECT_EQ(type.value(), c.type) << c.text;
  }
}

// Names are matched whole and by case, and a reference needs exactly one dot.
TEST(ParseType, Rejects) {
  struct Case {
    const char* text;
    const char* payload;
  } cases[] = {
      {"Int", "Int"},
      {"date", "date"},
      {" date", " date"},       // first pass: the caller's text, untrimmed
      {"date* ", "date"},       // after a marker: the remainder
      {"* date", " date"},
      {"", ""},
      {"  ", "  "},
      {"*", ""},
      {"int*x", "int*x"},
      {"@Team", "@Team"},
      {" @a.b.c ", "@a.b.c"},   // a reference reports the trimmed text
      {"@Team*x", "@Team*x"},
      {"integer", "integer"},
  };
  for (const auto& c : cases) {
    auto type = parse_type(c.text);
    ASSERT_FALSE(type) << c.text;
    // The whole error is compared, payload included, which pins how far the text had been stripped
    // when it was rejected.
    EXPECT_EQ(type.error(), parse_errors::unknown_type(c.payload)) << c.text;
  }
}

// Every closing "]" is stripped, so "IN[]]]" is still an empty list. In "IN[a:int* |b:str]" the
// space after the star leaves a optional, yet its type reads as int because the type reader
// accepts a leftover star.
TEST(ParseParameterList, Reads) {
  using Params = std::vector<FunctionParam>;
  struct Case {
    const char* line;
    Params params;
  } cases[] = {
      {"IN[]", {}},
      {"OUT[]", {}},
      {"IN[]]]", {}},
      {"IN[n:int*]", {{"n", kInt, true}}},
      {"OUT[n:int*]", {{"n", kInt, true}}},
      {"IN[city:str*|units:str]", {{"city", kStr, true}, {"units", kStr, false}}},
      // Only a star that is the last character of the piece marks it.
      {"IN[a:int* |b:str]", {{"a", kInt, false}, {"b", kStr, false}}},
      {"IN[a:int **]", {{"a", kInt, true}}},
      {"IN[ a :@T.id*]", {{" a ", ref("T", "id"), true}}},
      // Both prefixes are stripped, in the order IN[ then OUT[.
      {"IN[IN[OUT[a:int]", {{"a", kInt, false}}},
      {"OUT[IN[a:int]", {{"IN[a", kInt, false}}},
  };
  for (const auto& c : cases) {
    auto params = parse_parameter_list(c.line);
    ASSERT_TRUE(params) << c.line << ": " << params.error().text;
    EXPECT_EQ(params.value(), c.params) << c.line;
  }
}

// An empty piece is an error even though an empty list is not, and a piece needs exactly one
// colon. For "IN[a: date *]" the message keeps both spaces around the name, since the marking star
// is cut off before the type is read.
TEST(ParseParameterList, Rejects) {
  struct Case {
    const char* line;
    const char* display;
  } cases[] = {
      {"IN[a:int|]", "Malformed line: Invalid parameter definition: "},
      {"IN[a]", "Malformed line: Invalid parameter definition: a"},
      {"IN[|a:int]", "Malformed line: Invalid parameter definition: "},
      {"OUT[a:b:c]", "Malformed line: Invalid parameter definition: a:b:c"},
      {"IN[a:date]", "Unknown type: date"},
      {"IN[a:*]", "Unknown type: "},
      {"IN[a: date *]", "Unknown type:  date "},
  };
  for (const auto& c : cases) {
    auto params = parse_parameter_list(c.line);
    ASSERT_FALSE(params) << c.line;
    // Comparing the display text lets one table cover both malformed lines and unknown types.
    EXPECT_EQ(params.error().text, c.display) << c.line;
  }
}

}  // namespace
}  // namespace quorvil::parser
