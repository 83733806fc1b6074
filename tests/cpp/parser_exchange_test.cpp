// Functions, call and result blocks.
#include <gtest/gtest.h>

#include "parser/parser.h"
#include "parser_test_support.h"

namespace quorvil::parser {
namespace {

using namespace testing;

// The braces fill FunctionParam by position: name, type, required. Of the cases here, only the IN
// parameter written `city:str*` passes true.
FunctionParam param(std::string name, DslType type, bool required = false) {
  return {std::move(name), std::move(type), required};
}

TEST(ParseFunctions, AsTheSerializerWritesThem) {
  auto messages = parsed(
      "[FUNCTIONS]\n"
      "[get_weather]\n"
      "DESC[Current weather for a city]\n"
      "IN[city:str*|units:str]\n"
      "OUT[temp:float|city:str]\n"
      "\n"
      "[ping]\n"
      "DESC[]\n"
      "IN[]\n"
      "OUT[]\n"
      "\n");
  // Empty DESC, IN and OUT brackets stand for an empty string and empty lists, and the blank line
  // between the two functions does not split the block.
  FunctionsBlock expected{{
      {"get_weather",
       "Current weather for a city",
       {param("city", kStr, true), param("units", kStr)},
       {param("temp", kFloat), param("city", kStr)}},
      {"ping", "", {}, {}},
  }};
  EXPECT_EQ(messages, (Messages{expected}));
}

TEST(ParseFunctions, NamesAndDescriptions) {
  auto messages = parsed("[FUNCTIONS]\n [[f]] \n DESC[Gets [x]] \nIN[]\nOUT[]\n[]\nDESC[a]b]\nIN[]\nOUT[]\n");
  // The extra parentheses keep the macro from splitting its argument at the commas inside the
  // braces. A name loses its whole run of brackets, so `[[f]]` gives `f` and `[]` an empty name,
  // while DESC gives up just one closing bracket: `DESC[Gets [x]]` keeps `Gets [x]`.
  EXPECT_EQ(messages, (Messages{FunctionsBlock{{{"f", "Gets [x]", {}, {}}, {"", "a]b", {}, {}}}}}));
}

TEST(ParseFunctions, WhatEndsTheBlock) {
  FunctionsBlock empty;
  EXPECT_EQ(parsed("[FUNCTIONS]"), (Messages{empty}));
  EXPECT_EQ(parsed("[FUNCTIONS]\n\n\n"), (Messages{empty}));
  EXPECT_EQ(parsed("[FUNCTIONS]\n[DATA]\n1\n"), (Messages{empty, data(std::nullopt, {{"1"}})}));
  // Prefix tests: "[SCHEMA" without the colon and "[DATA]x" end the block too,
  // and the main loop then skips those lines.
  EXPECT_EQ(parsed("[FUNCTIONS]\n[SCHEMA]\n[f]\n"), (Messages{empty}));
  EXPECT_EQ(parsed("[FUNCTIONS]\n[DATA]x\n1\n"), (Messages{empty}));
  EXPECT_EQ(parsed("[FUNCTIONS]\n[FUNCTIONS]\n"), (Messages{empty, empty}));
  // A line that is not "[...]" ends the block; the main loop skips it.
  EXPECT_EQ(parsed("[FUNCTIONS]\n[f]\nDESC[d]\nIN[]\nOUT[]\nnote\n[g]\nDESC[d]\nIN[]\nOUT[]\n"),
            (Messages{FunctionsBlock{{{"f", "d", {}, {}}}}}));
  // `[f` lacks its closing bracket, so it ends the block instead of failing, and the call after it
  // is still read.
  EXPECT_EQ(parsed("[FUNCTIONS]\n[f\n[CALL]\n[g]\n"), (Messages{empty, CallBlock{"g", {}}}));
}

TEST(ParseCall, Arguments) {
  EXPECT_EQ(parsed("[CALL]\n[get_weather]\ncity:Paris\nunits:metric\n"),
            (Messages{CallBlock{"get_weather", {{"city", "Paris"}, {"units", "metric"}}}}));
  // Only the first colon cuts; key and value are kept as cut; keys repeat.
  EXPECT_EQ(parsed("[CALL]\n[[f]]\ncity: Paris\ntime:12:30\n:\nk:\n:v\nk:2\n"),
            (Messages{CallBlock{"f", {{"city", " Paris"}, {"time", "12:30"}, {"", ""}, {"k", ""}, {"", "v"}, {"k", "2"}}}}));
  EXPECT_EQ(parsed("[CALL]\n[]\n"), (Messages{CallBlock{"", {}}}));
}

TEST(ParseCall, BlankOrBracketLineEndsTheArguments) {
  EXPECT_EQ(parsed("[CALL]\n[f]\na:1\n\nb:2\n"), (Messages{CallBlock{"f", {{"a", "1"}}}}));
  // `[x:y]` holds a colon and would cut into key `[x` and value `y]`, so the bracket test has to
  // come before the cut.
  EXPECT_EQ(parsed("[CALL]\n[f]\na:1\n[x:y]\nb:2\n"), (Messages{CallBlock{"f", {{"a", "1"}}}}));
  // The line that ends the arguments is not used up: the second `[CALL]` still opens its own
  // block.
  EXPECT_EQ(parsed("[CALL]\n[f]\n[CALL]\n[g]\n"), (Messages{CallBlock{"f", {}}, CallBlock{"g", {}}}));
}

TEST(ParseResult, AsTheSerializerWritesIt) {
  EXPECT_EQ(parsed("[RESULT]\n[temp:float|city:str]\n21.5|Paris\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n"),
            (Messages{ResultBlock{
                {param("temp", kFloat), param("city", kStr)}, {{"21.5", "Paris"}}, ResultStatus::Success, std::nullopt}}));
  EXPECT_EQ(parsed("[RESULT]\n[]\n[STATUS:str]\nERROR\n[ERROR:str]\nCity not found\n"),
            (Messages{ResultBlock{{}, {}, ResultStatus::Error, "City not found"}}));
}

TEST(ParseResult, OutputHeader) {
  // All but the header line is fixed and well formed, so the returned fields depend on that line
  // alone.
  auto header = [](const char* line) {
    auto messages = parsed(std::string("[RESULT]\n") + line + "\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n");
    return messages.size() == 1 ? std::get<ResultBlock>(messages[0]).output_schema : std::vector<FunctionParam>{};
  };
  EXPECT_EQ(header("[]"), std::vector<FunctionParam>{});
  // A header with no colon at all means no fields, whereas in one with a colon each field must be
  // well formed: `[a:int|b]` is an error over `b`.
  EXPECT_EQ(header("[no colon here]"), std::vector<FunctionParam>{});
  EXPECT_EQ(header(""), std::vector<FunctionParam>{});
  // Never required, even with a marker; names kept as cut.
  EXPECT_EQ(header("[[n:int*| t :@T.id]]"), (std::vector<FunctionParam>{param("n", kInt), param(" t ", ref("T", "id"))}));
}

// Unlike in a data block, a blank line here does not end the rows; the bracket line does. In the
// row after the blank one, U+3000 is trimmed first, so the `_` left over counts as an empty cell.
TEST(ParseResult, Records) {
  // Blank lines are skipped, values trimmed, any width is accepted.
  EXPECT_EQ(parsed("[RESULT]\n[a:int]\n1|2\n\n \xE3\x80\x80_ | x\n3\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n"),
            (Messages{ResultBlock{{param("a", kInt)}, {{"1", "2"}, {"", "x"}, {"3"}}, ResultStatus::Success, std::nullopt}}));
}

TEST(ParseResult, ErrorMessageLine) {
  const std::string head = "[RESULT]\n[]\n[STATUS:str]\nERROR\n[ERROR:str]\n";
  // A missing block gives a marker text, since nullopt already stands for a result without a
  // message.
  auto error_message = [&](const std::string& tail) -> std::optional<std::string> {
    auto messages = parsed(head + tail);
    return messages.empty() ? std::optional<std::string>("<none parsed>")
                            : std::get<ResultBlock>(messages[0]).error_message;
  };
  EXPECT_EQ(error_message(""), std::nullopt);
  EXPECT_EQ(error_message("  went [wrong]  \nnext\n"), "went [wrong]");
  // The blank line takes the message's place, so `more` does not move up into it.
  EXPECT_EQ(error_message("\nmore\n"), std::nullopt);
  EXPECT_EQ(error_message("[x]\n"), std::nullopt);

  // A following header is the next block's, not the message.
  EXPECT_EQ(parsed(head + "[CALL]\n[f]\na:1\n"),
            (Messages{ResultBlock{{}, {}, ResultStatus::Error, std::nullopt}, CallBlock{"f", {{"a", "1"}}}}));
  // The message is one line: the next line is outside any block.
  EXPECT_EQ(parsed(head + "one\n[CALL]\n[f]\n").size(), 2u);
  EXPECT_EQ(parsed(head + "one\ntwo\n").size(), 1u);
}

}  // namespace
}  // namespace quorvil::parser
