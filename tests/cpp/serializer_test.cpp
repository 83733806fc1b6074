#include "serializer/serializer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "serializer/notation.h"

#include "message_test_support.h"

namespace quorvil::serializer {
namespace {

using namespace quorvil::testing;

struct Case {
  const char* name;
  AgentMessage message;
  std::string text;
};

std::vector<Case> cases() {
  return {
      {"schema", schema("User", {{"id", kInt}, {"team", ref("Team", "id")}}),
       "[SCHEMA:User]\nid:int|team:@Team.id\n"},
      {"schema with every type",
       schema("T", {{"a", kInt}, {"b", kStr}, {"c", kFloat}, {"d", kAny}}),
       "[SCHEMA:T]\na:int|b:str|c:float|d:any\n"},
      // The id and the data label are not part of the text.
      {"schema id not written", SchemaBlock{42, "A", {{"x", kStr}}}, "[SCHEMA:A]\nx:str\n"},
      {"schema without fields", schema("E", {}), "[SCHEMA:E]\n\n"},
      {"data", data("User", {{"1", "Ada"}, {"2", ""}}), "[DATA]\n1|Ada\n2|_\n"},
      {"data without records", data(std::nullopt, {}), "[DATA]\n"},
      {"empty cells", data(std::nullopt, {{"", "x", ""}}), "[DATA]\n_|x|_\n"},
      {"record without cells", data(std::nullopt, {{}, {"a"}}), "[DATA]\n\na\n"},
      {"cells written unchanged", data(std::nullopt, {{"a_", "\xC3\xA9", "x[", "a b"}}),
       "[DATA]\na_|\xC3\xA9|x[|a b\n"},
      // Cells are trimmed on reading: white space at either end keeps the
      // cell only as a literal.
      {"cells with white space at their ends", data(std::nullopt, {{" a ", "b\t", "\xC2\xA0" "c"}}),
       "[DATA]\n\" a \"|\"b\\t\"|\"\xC2\xA0" "c\"\n"},
      // Cells the parser would read back as other structure are JSON string
      // literals, "|" as \u007c; "[" matters only where it opens the line.
      {"cells written as literals",
       data(std::nullopt, {{"a|b", "line\nfeed", "cr\rx", "_", " \t", "\xC2\xA0"},
                           {"[x", "[x", "q\"|\\"},
                           {" \xE3\x80\x80[y", "\xC3\xA9|\x01"}}),
       "[DATA]\n\"a\\u007cb\"|\"line\\nfeed\"|\"cr\\rx\"|\"_\"|\" \\t\"|\"\xC2\xA0\"\n"
       "\"[x\"|[x|\"q\\\"\\u007c\\\\\"\n"
       "\" \xE3\x80\x80[y\"|\"\xC3\xA9\\u007c\\u0001\"\n"},
      {"functions",
       FunctionsBlock{{FunctionDef{"get_weather",
                                   "Current weather for a city",
                                   {param("city", kStr, true)},
                                   {param("temp", kFloat)}}}},
       "[FUNCTIONS]\n[get_weather]\nDESC[Current weather for a city]\n"
       "IN[city:str*]\nOUT[temp:float]\n\n"},
      {"two functions",
       FunctionsBlock{{FunctionDef{"a", "", {}, {}},
                       FunctionDef{"b",
                                   "d",
                                   {param("x", kInt), param("y", ref("T", "id"), true)},
                                   {param("r", kAny, true)}}}},
       "[FUNCTIONS]\n[a]\nDESC[]\nIN[]\nOUT[]\n\n"
       "[b]\nDESC[d]\nIN[x:int|y:@T.id*]\nOUT[r:any*]\n\n"},
      {"no functions", FunctionsBlock{}, "[FUNCTIONS]\n"},
      {"call", CallBlock{"get", {{"city", "Paris"}, {"city", "a:b"}}},
       "[CALL]\n[get]\ncity:Paris\ncity:a:b\n"},
      // A value is the rest of its line: only a line break makes it a literal.
      {"argument values with a line break", CallBlock{"f", {{"body", "a\r\nb"}, {"q", "x|y"}}},
       "[CALL]\n[f]\nbody:\"a\\r\\nb\"\nq:x|y\n"},
      {"call without arguments", CallBlock{"ping", {}}, "[CALL]\n[ping]\n"},
      {"empty argument", CallBlock{"f", {{"", ""}}}, "[CALL]\n[f]\n:\n"},
      {"result",
       ResultBlock{{param("t", kFloat), param("city", ref("City", "id"), true)},
                   {{"21.5", ""}, {"3", "x"}},
                   ResultStatus::Success,
                   std::nullopt},
       "[RESULT]\n[t:float|city:@City.id]\n21.5|_\n3|x\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n"},
      {"result opening a row with an array",
       ResultBlock{{param("tags", kStr), param("n", kInt)}, {{"[1,2]", "[3]"}}, ResultStatus::Success, std::nullopt},
       "[RESULT]\n[tags:str|n:int]\n\"[1,2]\"|[3]\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n"},
      // Descriptions and error messages with line breaks become one line.
      {"description and error message on one line",
       FunctionsBlock{{FunctionDef{"f", "Add one.\r\n   More.\n\n", {}, {}}}},
       "[FUNCTIONS]\n[f]\nDESC[Add one. More.]\nIN[]\nOUT[]\n\n"},
      {"error message on one line", ResultBlock{{}, {}, ResultStatus::Error, " bad\n\r thing "},
       "[RESULT]\n[]\n[STATUS:str]\nERROR\n[ERROR:str]\nbad thing\n"},
      {"failed result", ResultBlock{{}, {}, ResultStatus::Error, "City not found"},
       "[RESULT]\n[]\n[STATUS:str]\nERROR\n[ERROR:str]\nCity not found\n"},
      {"present but empty error message", ResultBlock{{}, {}, ResultStatus::Error, ""},
       "[RESULT]\n[]\n[STATUS:str]\nERROR\n[ERROR:str]\n\n"},
  };
}

TEST(ToDsl, WritesEveryKindInCanonicalForm) {
  for (const Case& c : cases()) {
    EXPECT_EQ(to_dsl(c.message), c.text) << c.name;
  }
}

TEST(ToDsl, AppendsToExistingText) {
  std::string out = "prefix\n";
  append_dsl(out, CallBlock{"f", {{"k", "v"}}});
  append_dsl(out, data(std::nullopt, {{"1"}}));
  EXPECT_EQ(out, "prefix\n[CALL]\n[f]\nk:v\n[DATA]\n1\n");
}

// The size pass and the write pass, the text appended as it is made, and
// several messages in one allocation all give the same text: a literal cell
// in one message must not change how the others are written.
TEST(ToDsl, EveryWayOfWritingGivesTheSameText) {
  std::vector<ListedMessage> listed;
  std::string joined;
  for (const Case& c : cases()) {
    const Plan planned = plan(c.message);
    ASSERT_EQ(planned.size, c.text.size()) << c.name;
    std::string room(planned.size + 1, '#');
    const char* end = write(room.data(), c.message, planned);
    EXPECT_EQ(std::string_view(room.data(), static_cast<std::size_t>(end - room.data())), c.text) << c.name;
    EXPECT_EQ(room.back(), '#') << c.name;

    GrowingText grown;
    Append out(grown);
    block(out, c.message);
    EXPECT_EQ(grown.view(), c.text) << c.name;

    listed.push_back({c.message, listed.size() % 2 == 0});
    joined += c.text;
    if (listed.back().empty_line_after) joined += '\n';
  }
  EXPECT_EQ(to_dsl(listed), joined);
}

// A cell or value made in place (raw text appended, then closed) is written
// as the same text given whole would be.
TEST(Append, CellsMadeInPlaceFollowTheCellRule) {
  const std::string_view texts[] = {"", "_", "__", "a|b", " x", "y\t", "[z", "a[", "line\nfeed", "cr\r",
                                    "plain", "42", "\xC2\xA0nb", "q\"\\"};
  for (const std::string_view text : texts) {
    for (const bool first : {true, false}) {
      GrowingText whole;
      GrowingText in_place;
      Append(whole).cell(text, first);
      Append(in_place).cell([text](GrowingText& raw) { raw.append(text); }, first);
      EXPECT_EQ(in_place.view(), whole.view()) << text << " first " << first;
    }
    GrowingText whole;
    GrowingText in_place;
    Append(whole).value(text);
    Append(in_place).value([text](GrowingText& raw) { raw.append(text); });
    EXPECT_EQ(in_place.view(), whole.view()) << text;
  }
  GrowingText id;
  Append(id).plain_cell([](GrowingText&) {});
  EXPECT_EQ(id.view(), "_");
}

TEST(Display, TypeForms) {
  EXPECT_EQ(display(kInt), "int");
  EXPECT_EQ(display(kStr), "str");
  EXPECT_EQ(display(kFloat), "float");
  EXPECT_EQ(display(kAny), "any");
  EXPECT_EQ(display(ref("Team", "id")), "@Team.id");
  EXPECT_EQ(display(ref("", "")), "@.");
}

}  // namespace
}  // namespace quorvil::serializer
