// The JSON encoding of the structured form: exact bytes written, every reading
// rule and error text, and write-then-read giving the same message.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "ast/structured_json.h"
#include "ast/structured_read.h"
#include "json_codec/tape_reader.h"
#include "json_tree/reader.h"
#include "json_tree/tree_read.h"
#include "message_test_support.h"
#include "parser/parser.h"

namespace quorvil::ast {
namespace {

using namespace quorvil::testing;

// Collects what append_messages_json appends to an empty string, so the result is the full array
// text. With no messages it is "[]".
std::string json_of(const std::vector<AgentMessage>& messages) {
  std::string out;
  append_messages_json(out, messages);
  return out;
}

// The JSON of one message: its array with the brackets taken off.
std::string json_of(const AgentMessage& message) {
  // Cuts the first and last characters, which are the array's own brackets. This works because the
  // list holds exactly one message, so no separating comma can be left in the text.
  std::string text = json_of(std::vector<AgentMessage>{message});
  return text.substr(1, text.size() - 2);
}

// Reads one message from JSON text, through the tape (as the C face does)
// and through the value tree, which must agree on the message or the error.
Result<AgentMessage, Error> read_text(std::string_view text) {
  // TextOrder keeps object keys as they stand in the text. The error reported depends on which key
  // is met first, so the tree has to visit them in the same order as the tape for the two errors
  // to match.
  auto value = json::read(text, json::KeyOrder::TextOrder);
  json::Tape tape(text);
  const bool tape_read = json::read_tape(text, tape).ok();
  // Both readers must agree on whether the text is JSON at all, before any message is read from
  // it.
  EXPECT_EQ(tape_read, value.ok()) << text;
  // A syntax error ends here with its own prefix, so it can't be taken for an error about the
  // message's shape. The tree has no value to read from in this case.
  if (!value) return fail(Error{ErrorCode::InvalidJson, "JSON syntax: " + value.error().text, std::nullopt});
  auto from_tree = read_message(value.value());
  if (tape_read) {
    auto from_tape = read_message(tape);
    // First the outcomes are compared, then the contents. If one side succeeds and the other
    // fails, this line records it and neither branch below runs, so value() and error() are only
    // called on results that hold them.
    EXPECT_EQ(from_tape.ok(), from_tree.ok()) << text;
    if (from_tape.ok() && from_tree.ok()) {
      // The message read from the tape passes through with_owned_cells before the comparison,
      // while the one from the tree is compared as it is.
      EXPECT_TRUE(with_owned_cells(from_tape.value()) == from_tree.value()) << text;
    } else if (!from_tape.ok() && !from_tree.ok()) {
      EXPECT_EQ(from_tape.error(), from_tree.error()) << text;
    }
  }
  // Callers get the tree's result. The tape's result shows up only through the expectations above,
  // so a test that calls this function covers both routes without asserting anything extra.
  return from_tree;
}

// Gives the error text alone, or "ok" when the read succeeds. A case that is wrongly accepted then
// fails as a plain text mismatch instead of by calling error() on a success.
std::string read_error(std::string_view text) {
  auto message = read_text(text);
  return message ? std::string("ok") : message.error().text;
}

// ---- Writing.

TEST(StructuredFormWrite, WorkedExamples) {
  EXPECT_EQ(json_of(std::vector<AgentMessage>{}), "[]");
  // A plain type is a bare string such as "Int", while a reference is an object with one key that
  // holds the target pair, ["Team","id"].
  EXPECT_EQ(json_of(std::vector<AgentMessage>{
                schema("User", {{"id", kInt}, {"team", ref("Team", "id")}})}),
            R"([{"Schema":{"id":0,"label":"User","fields":[{"name":"id","field_type":"Int"},)"
            R"({"name":"team","field_type":{"Reference":["Team","id"]}}]}}])");
  // A missing label is written as null rather than left out, and an empty cell stays "".
  EXPECT_EQ(json_of(data(std::nullopt, {{"1", "x"}, {"2", ""}})),
            R"({"Data":{"schema_label":null,"records":[["1","x"],["2",""]]}})");
  // Arguments are an array of pairs, not a JSON object, so their order and repeated names can
  // survive.
  EXPECT_EQ(json_of(CallBlock{"get", {{"city", "Paris"}}}),
            R"({"Call":{"function_name":"get","arguments":[["city","Paris"]]}})");
  // param without a third argument gives "required":false, and the absent error message is written
  // as null.
  EXPECT_EQ(
      json_of(ResultBlock{{param("t", kFloat)}, {{"21.5"}}, ResultStatus::Success, std::nullopt}),
      R"({"Result":{"output_schema":[{"name":"t","param_type":"Float","required":false}],)"
      R"("records":[["21.5"]],"status":"Success","error_message":null}})");
}

// Covers the values that are easy to drop or merge: a negative id, an empty label, empty lists and
// both values of required. The comparison is on exact bytes, so a change in key order or spacing
// fails here.
TEST(StructuredFormWrite, EveryFieldInDeclaredOrder) {
  EXPECT_EQ(json_of(SchemaBlock{-7, "", {{"a", kStr}, {"b", kAny}}}),
            R"({"Schema":{"id":-7,"label":"","fields":[{"name":"a","field_type":"Str"},)"
            R"({"name":"b","field_type":"Any"}]}})");
  // A label is written even when there are no records, and the list is then [] rather than null.
  EXPECT_EQ(json_of(data("T", {})), R"({"Data":{"schema_label":"T","records":[]}})");
  EXPECT_EQ(json_of(FunctionsBlock{
                {FunctionDef{"f", "d", {param("a", kInt, true)}, {param("r", ref("A", "b"))}},
                 FunctionDef{"g", "", {}, {}}}}),
            R"({"Functions":{"functions":[{"name":"f","description":"d",)"
            R"("inputs":[{"name":"a","param_type":"Int","required":true}],)"
            R"("outputs":[{"name":"r","param_type":{"Reference":["A","b"]},"required":false}]},)"
            R"({"name":"g","description":"","inputs":[],"outputs":[]}]}})");
  EXPECT_EQ(json_of(FunctionsBlock{}), R"({"Functions":{"functions":[]}})");
  EXPECT_EQ(json_of(CallBlock{"f", {}}), R"({"Call":{"function_name":"f","arguments":[]}})");
  // An empty error message is written as "", which keeps it apart from the null of an absent one.
  EXPECT_EQ(json_of(ResultBlock{{}, {}, ResultStatus::Error, ""}),
            R"({"Result":{"output_schema":[],"records":[],"status":"Error","error_message":""}})");
  // Two messages are joined by a single comma with no space, and a record without cells is written
  // as [].
  EXPECT_EQ(
      json_of(std::vector<AgentMessage>{CallBlock{"a", {}}, data(std::nullopt, {{}})}),
      R"([{"Call":{"function_name":"a","arguments":[]}},{"Data":{"schema_label":null,"records":[[]]}}])");
}

TEST(StructuredFormWrite, StringsAreEscapedOnlyWhereJsonNeedsIt) {
  // The length is given and NUL is pushed separately because a string built from a plain C literal
  // would end at its first NUL and lose it. The later + on std::string keeps the byte.
  std::string nul_and_controls("\x01\x1f", 2);
  nul_and_controls.push_back('\0');
  EXPECT_EQ(json_of(CallBlock{"a\tb", {{"q\"k\\", "\xC3\xA9/\xE6\x97\xA5\n" + nul_and_controls}}}),
            R"({"Call":{"function_name":"a\tb","arguments":[["q\"k\\",)"
            "\"\xC3\xA9/\xE6\x97\xA5\\n\\u0001\\u001f\\u0000\"]]}}");
}

// Links the text notation to the JSON form: the parsed text has no place for an id, and the JSON
// shows 0. The input also lacks a final line break, which the parser accepts.
TEST(StructuredFormWrite, ParsedTextGivesTheWorkedExample) {
  auto parsed = parser::parse("[SCHEMA:User]\nid:int|team:@Team.id");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(json_of(parsed.value()),
            R"([{"Schema":{"id":0,"label":"User","fields":[{"name":"id","field_type":"Int"},)"
            R"({"name":"team","field_type":{"Reference":["Team","id"]}}]}}])");
}

// ---- Reading.

TEST(StructuredFormRead, AcceptedForms) {
  // Each row pairs a JSON text with the message it must give. Together they fix that keys may come
  // in any order, that key names are case-sensitive ("ID" is skipped as unknown beside "id"), that
  // an absent optional field equals null, and that both ends of the 32-bit range are valid ids.
  struct Case {
    const char* json;
    AgentMessage message;
  } cases[] = {
      {R"({"Data":{"records":[]}})", data(std::nullopt, {})},
      {R"({"Data":{"schema_label":null,"records":[["1",""],[]]}})",
       data(std::nullopt, {{"1", ""}, {}})},
      {R"({"Data":{"records":[["a"]],"schema_label":"X"}})", data("X", {{"a"}})},
      // Unknown keys are skipped whatever they hold, repeated or not.
      {R"({"Schema":{"id":1,"label":"A","fields":[],"note":"x"}})", SchemaBlock{1, "A", {}}},
      {R"({"Schema":{"note":{"deep":[1,{"x":null}]},"fields":[],"note":2,"label":"A","ID":"x","id":-3}})",
       SchemaBlock{-3, "A", {}}},
      {R"({"Schema":{"id":2147483647,"label":"","fields":[]}})", SchemaBlock{2147483647, "", {}}},
      {R"({"Schema":{"id":-2147483648,"label":"","fields":[]}})", SchemaBlock{INT32_MIN, "", {}}},
      // Positional records, at every level.
      {R"({"Schema":[7,"A",[]]})", SchemaBlock{7, "A", {}}},
      {R"({"Schema":[0,"A",[["x","Int"],{"name":"y","field_type":{"Reference":["T","id"]}}]]})",
       schema("A", {{"x", kInt}, {"y", ref("T", "id")}})},
      {R"({"Data":[null,[["1"]]]})", data(std::nullopt, {{"1"}})},
      // Unit variants as a name or as a single-key object holding null.
      {R"({"Schema":{"id":0,"label":"A","fields":[{"name":"a","field_type":{"Int":null}},)"
       R"({"name":"b","field_type":"Str"},{"name":"c","field_type":{"Float":null}},)"
       R"({"name":"d","field_type":"Any"}]}})",
       schema("A", {{"a", kInt}, {"b", kStr}, {"c", kFloat}, {"d", kAny}})},
      {R"({"Functions":{"functions":[{"name":"f","description":"d","inputs":[{"name":"a",)"
       R"("param_type":"Int","required":true}],"outputs":[["r",{"Any":null},false]]}]}})",
       FunctionsBlock{{FunctionDef{"f", "d", {param("a", kInt, true)}, {param("r", kAny)}}}}},
      {R"({"Call":{"function_name":"f","arguments":[["k","v"],["k",""]]}})",
       CallBlock{"f", {{"k", "v"}, {"k", ""}}}},
      {R"({"Call":["f",[]]})", CallBlock{"f", {}}},
      {R"({"Result":{"output_schema":[],"records":[["1"]],"status":{"Error":null}}})",
       ResultBlock{{}, {{"1"}}, ResultStatus::Error, std::nullopt}},
      {R"({"Result":{"output_schema":[],"records":[],"status":"Success","error_message":null}})",
       ResultBlock{{}, {}, ResultStatus::Success, std::nullopt}},
      {R"({"Result":[[],[],"Error",""]})", ResultBlock{{}, {}, ResultStatus::Error, ""}},
      {" \t\r\n{\"Call\":{\"function_name\":\"a\\u0041\",\"arguments\":[]}} \n",
       CallBlock{"aA", {}}},
  };
  for (const auto& c : cases) {
    auto read = read_text(c.json);
    // ASSERT is needed here because the next line calls value(). The first row that can't be read
    // ends the test, so later rows aren't tried until it passes.
    ASSERT_TRUE(read.ok()) << c.json << ": " << read.error().text;
    EXPECT_TRUE(read.value() == c.message) << c.json << "\nread: " << json_of(read.value());
  }
}

// Fixes the exact wording of errors and also which one wins when a text has several. For instance,
// {"Schema":{"fields":[]}} lacks both id and label and must report id, the first in declared
// order.
TEST(StructuredFormRead, ErrorTexts) {
  // The endings shared by the unknown variant errors. They list the accepted names in order, so a
  // new message kind or type changes the expected text in these two places.
  constexpr const char* kMessageVariants =
      "expected one of `Schema`, `Data`, `Functions`, `Call`, `Result`";
  constexpr const char* kTypeVariants = "expected one of `Int`, `Str`, `Float`, `Any`, `Reference`";
  // Puts raw JSON in the place of a field's type inside an otherwise valid schema, so the error
  // can come only from that type. The closing "}]}}" ends the field, the list, the schema and the
  // outer object, in that order.
  auto field_type = [](std::string type) {
    return R"({"Schema":{"id":0,"label":"A","fields":[{"name":"a","field_type":)" + type + "}]}}";
  };
  // Does the same for a result's status. The error_message key is left out, which is allowed, so
  // it adds no error of its own.
  auto status = [](std::string s) {
    return R"({"Result":{"output_schema":[],"records":[],"status":)" + s + "}}";
  };
  // Places one raw parameter in a function's inputs. The keys after it are valid, so a missing or
  // wrong part of the parameter is the only thing to report.
  auto input = [](std::string param) {
    return R"({"Functions":{"functions":[{"name":"f","description":"","inputs":[)" + param +
           R"(],"outputs":[]}]}})";
  };
  // The id is passed as text, not as a number, because the spelling matters: 1e2 is described as
  // floating point `100.0` and -0 as `-0.0`, although both have whole values.
  auto schema_id = [](std::string id) {
    return R"({"Schema":{"id":)" + id + R"(,"label":"A","fields":[]}})";
  };
  // The one element of arguments is given raw, so it can have the wrong length or not be an array
  // at all.
  auto argument = [](std::string pair) {
    return R"({"Call":{"function_name":"f","arguments":[)" + pair + "]}}";
  };
  // The fields are std::string rather than const char* because many rows are built by the helpers
  // above, whose results would otherwise not outlive the table's initialization.
  struct Case {
    std::string json;
    std::string error;
  } cases[] = {
      // The message itself.
      {R"("Schema")", "invalid type: unit variant, expected newtype variant"},
      {R"("Bogus")", std::string("unknown variant `Bogus`, ") + kMessageVariants},
      {R"({"schema":{}})", std::string("unknown variant `schema`, ") + kMessageVariants},
      {R"([{"Data":{"records":[]}}])", "invalid type: sequence, expected enum AgentMessage"},
      {"null", "invalid type: null, expected enum AgentMessage"},
      {"{}", "invalid length 0, expected map with a single key"},
      {R"({"Data":{"records":[]},"Call":["f",[]]})",
       "invalid length 2, expected map with a single key"},
      {R"({"Schema":"x"})", "invalid type: string \"x\", expected struct SchemaBlock"},
      {R"({"Schema":null})", "invalid type: null, expected struct SchemaBlock"},
      // Required, repeated and misnamed fields.
      {R"({"Data":{"schema_label":"X"}})", "missing field `records`"},
      {R"({"Data":{"Records":[]}})", "missing field `records`"},
      {R"({"Schema":{"label":"A","fields":[]}})", "missing field `id`"},
      {R"({"Schema":{"fields":[]}})", "missing field `id`"},
      {R"({"Schema":{"id":0,"fields":[]}})", "missing field `label`"},
      {R"({"Functions":{}})", "missing field `functions`"},
      {R"({"Call":{"arguments":[]}})", "missing field `function_name`"},
      {R"({"Result":{"output_schema":[],"records":[]}})", "missing field `status`"},
      {input(R"({"name":"a","param_type":"Int"})"), "missing field `required`"},
      {R"({"Schema":{"id":0,"label":"A","fields":[{"name":"a"}]}})", "missing field `field_type`"},
      {R"({"Schema":{"id":1,"id":2,"label":"A","fields":[]}})", "duplicate field `id`"},
      {R"({"Schema":{"label":"A","label":5}})", "duplicate field `label`"},
      {R"({"Data":{"schema_label":null,"schema_label":"x","records":[]}})",
       "duplicate field `schema_label`"},
      // Values are checked as their keys come, before missing fields.
      {R"({"Schema":{"label":5}})", "invalid type: integer `5`, expected a string"},
      {R"({"Schema":{"fields":[],"label":"A","id":"0"}})",
       "invalid type: string \"0\", expected i32"},
      {R"({"Data":{"schema_label":5,"records":[]}})",
       "invalid type: integer `5`, expected a string"},
      {R"({"Data":{"records":"x"}})", "invalid type: string \"x\", expected a sequence"},
      {R"({"Data":{"records":[null]}})", "invalid type: null, expected a sequence"},
      {R"({"Data":{"records":[["a",1]]}})", "invalid type: integer `1`, expected a string"},
      {R"({"Data":{"records":[[-1.5]]}})",
       "invalid type: floating point `-1.5`, expected a string"},
      {R"({"Data":{"records":[[true]]}})", "invalid type: boolean `true`, expected a string"},
      {R"({"Data":{"records":[[{}]]}})", "invalid type: map, expected a string"},
      // Positional records have exactly one value per field.
      {R"({"Schema":[7,"A"]})", "invalid length 2, expected struct SchemaBlock with 3 elements"},
      {R"({"Functions":[]})", "invalid length 0, expected struct FunctionsBlock with 1 element"},
      // The id: an integer within 32 signed bits.
      {schema_id("2147483648"), "invalid value: integer `2147483648`, expected i32"},
      {schema_id("-2147483649"), "invalid value: integer `-2147483649`, expected i32"},
      {schema_id("18446744073709551615"),
       "invalid value: integer `18446744073709551615`, expected i32"},
      {schema_id("1.0"), "invalid type: floating point `1.0`, expected i32"},
      {schema_id("1e2"), "invalid type: floating point `100.0`, expected i32"},
      {schema_id("-0"), "invalid type: floating point `-0.0`, expected i32"},
      {schema_id("null"), "invalid type: null, expected i32"},
      // Types.
      {field_type(R"("Date")"), std::string("unknown variant `Date`, ") + kTypeVariants},
      {field_type(R"("int")"), std::string("unknown variant `int`, ") + kTypeVariants},
      {field_type(R"({"Date":null})"), std::string("unknown variant `Date`, ") + kTypeVariants},
      {field_type(R"("Reference")"), "invalid type: unit variant, expected tuple variant"},
      {field_type(R"({"Int":5})"), "invalid type: integer `5`, expected unit"},
      {field_type(R"({"Int":{}})"), "invalid type: map, expected unit"},
      {field_type(R"({"Int":null,"Str":null})"),
       "invalid length 2, expected map with a single key"},
      {field_type(R"({})"), "invalid length 0, expected map with a single key"},
      {field_type(R"(5)"), "invalid type: integer `5`, expected enum DslType"},
      {field_type(R"({"Reference":["T"]})"), "invalid length 1, expected 2 elements"},
      {field_type(R"({"Reference":["T","id","x"]})"), "invalid length 3, expected 2 elements"},
      {field_type(R"({"Reference":"T.id"})"),
       "invalid type: string \"T.id\", expected tuple variant"},
      {field_type(R"({"Reference":{"T":"id"}})"), "invalid type: map, expected tuple variant"},
      {field_type(R"({"Reference":["T",1]})"), "invalid type: integer `1`, expected a string"},
      // The status.
      {status(R"("Failed")"), "unknown variant `Failed`, expected `Success` or `Error`"},
      {status(R"({"success":null})"), "unknown variant `success`, expected `Success` or `Error`"},
      {status(R"({"Success":true})"), "invalid type: boolean `true`, expected unit"},
      {status(R"({"Success":null,"Error":null})"),
       "invalid length 2, expected map with a single key"},
      {status("true"), "invalid type: boolean `true`, expected enum ResultStatus"},
      // `required` is a JSON boolean.
      {input(R"({"name":"a","param_type":"Int","required":1})"),
       "invalid type: integer `1`, expected a boolean"},
      {input(R"({"name":"a","param_type":"Int","required":"yes"})"),
       "invalid type: string \"yes\", expected a boolean"},
      // Argument pairs hold exactly two strings.
      {argument(R"(["a","b","c"])"), "invalid length 3, expected 2 elements"},
      {argument(R"(["a"])"), "invalid length 1, expected 2 elements"},
      {argument(R"("a")"), "invalid type: string \"a\", expected a tuple of size 2"},
      {argument(R"({"a":"b"})"), "invalid type: map, expected a tuple of size 2"},
      {argument(R"(["a",null])"), "invalid type: null, expected a string"},
  };
  // Compares whole texts, and read_text also checks that the tape gives the same error. EXPECT
  // lets the loop go on, so one run shows all the rows that differ.
  for (const auto& c : cases) EXPECT_EQ(read_error(c.json), c.error) << c.json;
}

// Numbers reach the error text by two routes: the tape keeps the text of
// integers and of floats already in output form, the tree formats its
// values. read_text checks that both give the same words.
TEST(StructuredFormRead, NumbersAreDescribedAlikeFromTheTapeAndTheTree) {
  // Each spelling is refused as an id, being a float or an integer outside 32 bits. The set mixes
  // floats that need rewriting, such as 1.50 and 1E+2, with integers around the 64-bit limits:
  // 9223372036854775808 is one above the signed maximum, and 123456789012345678901 doesn't fit in
  // 64 bits even unsigned.
  for (const char* id : {"1.50", "0.000001", "1e-7", "1E+2", "-0.0", "0.1", "123456789012345.6",
                         "1234567890123456.7", "9223372036854775808", "-9223372036854775809",
                         "123456789012345678901", "100000000000000000000.0"}) {
    const std::string text = std::string(R"({"Schema":{"id":)") + id + R"(,"label":"A","fields":[]}})";
    // This only checks that the read fails. The wording is compared inside read_text, so the exact
    // text isn't repeated here.
    EXPECT_NE(read_error(text), "ok") << id;
  }
}

// Pins the order of checks: keys are handled one by one as they come, and missing fields are
// looked for only when the record ends.
TEST(StructuredFormRead, FirstErrorMetEndsTheRead) {
  // A bad value before a repeated key, a repeated key before a bad value.
  EXPECT_EQ(read_error(R"({"Call":{"function_name":1,"function_name":"f"}})"),
            "invalid type: integer `1`, expected a string");
  // The repeated key is refused before its value is looked at, so the wrong type of the second
  // value is never reported.
  EXPECT_EQ(read_error(R"({"Call":{"function_name":"f","function_name":1}})"),
            "duplicate field `function_name`");
  // Inner records report before outer missing fields.
  EXPECT_EQ(read_error(R"({"Result":{"output_schema":[{"name":"a"}]}})"),
            "missing field `param_type`");
}

// ---- Write, then read.

class AnyMessageGenerator {
 public:
  // The same seed gives the same engine output on any platform, but the distributions may turn it
  // into different values under another standard library. A failing message is therefore best
  // reproduced from its printed JSON, not from its position in the run.
  explicit AnyMessageGenerator(std::uint32_t seed) : rng_(seed) {}

  // Builds one random message of any of the five kinds. Nothing is made consistent between its
  // parts, because reading back must keep whatever was written.
  AgentMessage message() {
    // Both bounds are included, so 0 to 3 pick the cases below and 4 falls to default. A new
    // message kind needs a higher bound as well as a new case.
    switch (between(0, 4)) {
      case 0: {
        // The full 32-bit output is cast to a signed id, so about half of the ids are negative and
        // the whole range can occur. Initializers in braces run from left to right, which fixes
        // the order of the draws.
        SchemaBlock s{static_cast<std::int32_t>(rng_()), text(), {}};
        s.fields.resize(count());
        for (auto& f : s.fields) f = {text(), type()};
        return s;
      }
      case 1:
        // The label may be absent or, through text(), present but empty, so null and "" both have
        // to survive the round trip.
        return DataBlock{chance() ? std::optional<std::string>(text()) : std::nullopt, records()};
      case 2: {
        FunctionsBlock b;
        b.functions.resize(count());
        // The two calls to params() draw independently, so inputs and outputs differ in length and
        // content.
        for (auto& f : b.functions) f = {text(), text(), params(), params()};
        return b;
      }
      case 3: {
        CallBlock c{text(), {}};
        c.arguments.resize(count());
        // The comma makes this a single loop body that draws the name first and then the value.
        // Names may repeat within a call.
        for (auto& [k, v] : c.arguments) k = text(), v = text();
        return c;
      }
      default:
        // Status and error message are drawn separately, so a success with a message and an error
        // without one both occur. The records aren't fitted to the number of output parameters
        // either.
        return ResultBlock{params(), records(),
                           chance() ? ResultStatus::Success : ResultStatus::Error,
                           chance() ? std::optional<std::string>(text()) : std::nullopt};
    }
  }

 private:
  int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance() { return between(0, 1) == 1; }
  // Zero is as likely as 1, 2 or 3, so about a quarter of the lists are empty.
  std::size_t count() { return static_cast<std::size_t>(between(0, 3)); }

  // Any bytes that form valid UTF-8, controls and NUL included.
  std::string text() {
    // clang-format off
    static constexpr std::string_view kPieces[] = {
        "a", "Z", " ", "\"", "\\", "/", "\n", "\t", "\x01", std::string_view("\0", 1), "\x7f",
        "\xC3\xA9", "\xF0\x9F\x98\x80", "{", "]", ":"};
    // clang-format on
    std::string s;
    // Joins up to five pieces, and none gives an empty string. Each piece is a whole character, so
    // any sequence of them is valid UTF-8; a piece holding only part of a character would break
    // that. The NUL piece needs its explicit length because a view made from a C string stops at
    // NUL.
    int n = between(0, 5);
    // between includes its upper bound, so the - 1 keeps the index inside the array: with 16
    // pieces it runs from 0 to 15.
    for (int i = 0; i < n; ++i) s.append(kPieces[between(0, std::size(kPieces) - 1)]);
    return s;
  }

  DslType type() {
    // Values 0 to 3 are cast straight to TypeKind, so those numbers must stand for kinds that need
    // no target. 4 makes a reference, whose two names may be empty.
    int k = between(0, 4);
    return k < 4 ? DslType::of(static_cast<TypeKind>(k)) : DslType::reference(text(), text());
  }

  std::vector<FunctionParam> params() {
    // Parentheses create count() default parameters, which the loop then fills in.
    std::vector<FunctionParam> out(count());
    for (auto& p : out) p = {text(), type(), chance()};
    return out;
  }

  std::vector<Record> records() {
    std::vector<Record> out(count());
    for (auto& r : out) {
      // Each record draws its own length, so rows in one message can be uneven, and some have no
      // cells.
      r.resize(count());
      for (auto& cell : r) cell = text();
    }
    return out;
  }

  // The only state of the generator. Each draw advances it, so adding, removing or reordering a
  // draw changes the messages that follow for the same seed.
  std::mt19937 rng_;
};

// Checks that the writer loses nothing the reader needs, on combinations the tables above don't
// list. The seed is fixed, so repeated runs of the same build see the same messages.
TEST(StructuredFormRoundTrip, WrittenMessagesReadBackEqual) {
  AnyMessageGenerator generate(1215);
  for (int i = 0; i < 3000; ++i) {
    AgentMessage message = generate.message();
    std::string json = json_of(message);
    // Goes through read_text rather than read_message, so each generated message is also read
    // through the tape and compared with the tree's.
    auto read = read_text(json);
    ASSERT_TRUE(read.ok()) << json << ": " << read.error().text;
    // Compares the messages themselves, not their JSON. If the two printed texts are equal
    // although this fails, the difference lies in something the JSON doesn't show.
    ASSERT_TRUE(read.value() == message) << json << "\nread: " << json_of(read.value());
  }
}

}  // namespace
}  // namespace quorvil::ast
