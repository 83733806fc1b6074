// quorvil_serialize through the C interface: one message's JSON in, the
// serializer's text out, null for anything else.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "json_tree/reader.h"
#include "json_tree/writer.h"
#include "quorvil.h"

namespace {

// Feeds JSON texts to quorvil_serialize and compares what comes back with the exact expected
// message text, or with nullopt where the call must give null. Results pass through one helper,
// which copies the C string into a std::string and releases the original with quorvil_free_string
// through the owning pointer. Two tests start from quorvil_parse instead: its array is rejected as
// a whole, yet its elements, serialized one at a time, rebuild the parsed text.
struct Free {
  void operator()(char* p) const { quorvil_free_string(p); }
};
using Owned = std::unique_ptr<char, Free>;

// The result as a string, or nullopt for a null result.
std::optional<std::string> serialize(const char* json) {
  // The copy is made while the pointer still owns the buffer, which is released on return. A null
  // result never reaches the deleter.
  Owned out(quorvil_serialize(json));
  if (!out) return std::nullopt;
  return std::string(out.get());
}

// Holds both forms of field_type: a plain name, written as id:int, and a Reference pair, written
// as team:@Team.id. The message's own "id":0 does not show in the text.
constexpr const char* kSchema =
    R"({"Schema":{"id":0,"label":"User","fields":[{"name":"id","field_type":"Int"},)"
    R"({"name":"team","field_type":{"Reference":["Team","id"]}}]}})";

TEST(FfiSerialize, WritesTheMessageExactlyAsTheSerializerDoes) {
  EXPECT_EQ(serialize(kSchema), "[SCHEMA:User]\nid:int|team:@Team.id\n");
  // A null label leaves a bare [DATA] header, and the empty second cell of record 2 is written as
  // _ so that it stays visible.
  EXPECT_EQ(serialize(R"({"Data":{"schema_label":null,"records":[["1","x"],["2",""]]}})"),
            "[DATA]\n1|x\n2|_\n");
  EXPECT_EQ(
      serialize(
          R"({"Result":{"output_schema":[],"records":[],"status":"Error","error_message":""}})"),
      "[RESULT]\n[]\n[STATUS:str]\nERROR\n[ERROR:str]\n\n");
  // Non-ASCII text passes through unchanged.
  EXPECT_EQ(serialize("{\"Call\":{\"function_name\":\"m\\u00e9t\xC3\xA9o\",\"arguments\":[["
                      "\"\xE6\x97\xA5\",\"\\\"\"]]}}"),
            "[CALL]\n[m\xC3\xA9t\xC3\xA9o]\n\xE6\x97\xA5:\"\n");
}

TEST(FfiSerialize, SurroundingJsonWhitespaceOnly) {
  EXPECT_EQ(serialize((std::string(" \t\r\n") + kSchema + " \n").c_str()),
            "[SCHEMA:User]\nid:int|team:@Team.id\n");
  EXPECT_EQ(serialize((std::string(kSchema) + " x").c_str()), std::nullopt);
  EXPECT_EQ(serialize((std::string(kSchema) + kSchema).c_str()), std::nullopt);
}

TEST(FfiSerialize, NullForAnythingButOneReadableMessage) {
  EXPECT_EQ(quorvil_serialize(nullptr), nullptr);
  // Repeated "id" keys are refused even with equal values, and 4294967296 is 2^32, one more than
  // 32 unsigned bits can hold.
  const char* rejected[] = {
      "",
      "{",
      R"("Schema")",
      R"({"Data":{"schema_label":"X"}})",
      R"({"Schema":{"id":0,"id":0,"label":"A","fields":[]}})",
      R"({"Bogus":{}})",
      R"({"Schema":{"id":4294967296,"label":"A","fields":[]}})",
      "{\"Call\":{\"function_name\":\"f\xFF\",\"arguments\":[]}}",  // not UTF-8
      "{\"Call\":{\"function_name\":\"f\",\"arguments\":[],\"n\":\"\xe3\x81\"}}",  // nor in a skipped key
      "{\"Call\":{\"function_name\":\"f\",\"arguments\":[]}}\xc3\xa9",  // nor after the value
  };
  for (const char* json : rejected) EXPECT_EQ(serialize(json), std::nullopt) << json;
}

TEST(FfiSerialize, ListOfMessagesFromParseIsRejected) {
  Owned parsed(quorvil_parse("[SCHEMA:User]\nid:int|team:@Team.id\n"));
  // Without this check a failed parse would pass null on, and the nullopt expected below would
  // prove nothing about lists.
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(serialize(parsed.get()), std::nullopt);
}

TEST(FfiSerialize, NulInAValueGivesNull) {
  EXPECT_EQ(serialize(R"({"Call":{"function_name":"f","arguments":[["k","a\u0000b"]]}})"),
            std::nullopt);
  // The same escape in a skipped key is harmless.
  EXPECT_EQ(serialize(R"({"Call":{"function_name":"f","arguments":[],"n\u0000":1}})"),
            "[CALL]\n[f]\n");
}

TEST(FfiSerialize, DeepNestingGivesNullWithoutCrashing) {
  EXPECT_EQ(serialize(std::string(100000, '[').c_str()), std::nullopt);
  EXPECT_EQ(serialize((std::string(100000, '[') + std::string(100000, ']')).c_str()), std::nullopt);
}

// Every element of quorvil_parse's array, serialized one by one, gives back
// the canonical text.
TEST(FfiSerialize, ParseThenSerializeEachMessageGivesTheText) {
  const std::string text =
      "[SCHEMA:T]\na:int|b:@U.id\n[DATA]\n1|_\n[FUNCTIONS]\n[f]\nDESC[d]\nIN[x:str*]\nOUT[]\n\n"
      "[CALL]\n[f]\nx:\xC3\xA9\t\"\n[RESULT]\n[r:float]\n2.5\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n";
  Owned parsed(quorvil_parse(text.c_str()));
  ASSERT_NE(parsed, nullptr);
  auto array = quorvil::json::read(parsed.get(), quorvil::json::KeyOrder::TextOrder);
  ASSERT_TRUE(array.ok());
  std::string rewritten;
  for (const auto& message : array.value().as_array()) {
    auto out = serialize(quorvil::json::to_text(message).c_str());
    ASSERT_TRUE(out.has_value()) << quorvil::json::to_text(message);
    rewritten += *out;
  }
  // The pieces are joined with no separator, so each message has to end its own text, including
  // the blank line after the functions block.
  EXPECT_EQ(rewritten, text);
}

}  // namespace
