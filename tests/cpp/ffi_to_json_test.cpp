// quorvil_to_json through the C face: entry frame, compact sorted output.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "quorvil.h"

namespace {

// The result as a string, nullopt for a null result; always released.
std::optional<std::string> to_json(const char* text) {
  std::unique_ptr<char, void (*)(char*)> result(quorvil_to_json(text), quorvil_free_string);
  if (!result) return std::nullopt;
  return std::string(result.get());
}

TEST(FfiToJson, EntryFrame) {
  EXPECT_EQ(to_json(nullptr), std::nullopt);
  EXPECT_EQ(to_json(""), "{}");
  EXPECT_EQ(to_json("\n\n"), "{}");
  // Not UTF-8: rejected whole, even around a valid block.
  EXPECT_EQ(to_json("[SCHEMA:T]\na:int\n[DATA]\n\xFF\n"), std::nullopt);
  // A parse error gives null, not the blocks before it.
  EXPECT_EQ(to_json("[SCHEMA:T]\na:int\n[DATA]\n1\n\n[SCHEMA:U]\nb:date\n"), std::nullopt);
  EXPECT_EQ(to_json("[SCHEMA:T]\na:int|b:str\n[DATA]\n1\n"), std::nullopt);
}

TEST(FfiToJson, CompactTextWithSortedKeys) {
  const char* text =
      "[RESULT]\n[t:float|city:str]\n21.5|Paris\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n"
      "[CALL]\n[get_weather]\ncity:Paris\nunits:metric\n\n"
      "[SCHEMA:Customer]\nID:int|name:str\n[DATA]\n1|Ann \"A\"\n2|Bo\tB\xC3\xA9\n";
  EXPECT_EQ(to_json(text),
            R"({"Customer":[{"ID":1,"name":"Ann \"A\""},{"ID":2,"name":"Bo\tB)"
            "\xC3\xA9"
            R"("}],"call":{"arguments":{"city":"Paris","units":"metric"},"function":"get_weather"},)"
            R"("result":{"data":[{"city":"Paris","t":21.5}],"error":null,"status":"SUCCESS"}})");
}

TEST(FfiToJson, CellEscapesAreDecodedAndWrittenAgain) {
  // A cell holding a JSON string literal gives its decoded text; a NUL escaped
  // in it is written back escaped, so the result is still a C string.
  EXPECT_EQ(to_json("[SCHEMA:T]\na:str\n[DATA]\n\"x\\u0000y\"\n"), R"({"T":[{"a":"x\u0000y"}]})");
  EXPECT_EQ(to_json("[SCHEMA:T]\na:str\n[DATA]\n\"\\u00e9\\/\"\n"), "{\"T\":[{\"a\":\"\xC3\xA9/\"}]}");
}

TEST(FfiToJson, NestedDocument) {
  const char* text =
      "[SCHEMA:Customer]\nID:int|name:str\n[DATA]\n1|Ann\n\n"
      "[SCHEMA:Order]\nID:int|@Customer.ID:int|total:float\n[DATA]\n10|1|2\n";
  EXPECT_EQ(to_json(text), R"({"Customer":[{"ID":1,"Order":[{"@Customer.ID":1,"ID":10,"total":2.0}],"name":"Ann"}]})");
}

}  // namespace
