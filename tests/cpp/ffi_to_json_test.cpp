// quorvil_to_json through the C face: entry frame, compact sorted output.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "quorvil.h"

namespace {

// The result as a string, nullopt for a null result; always released.
std::optional<std::string> to_json(const char* text) {
  // The deleter hands the buffer back on every way out of this function, also when copying it
  // throws; unique_ptr does not run it for a null result.
  std::unique_ptr<char, void (*)(char*)> result(quorvil_to_json(text), quorvil_free_string);
  if (!result) return std::nullopt;
  // The copy is made before the buffer is released and stops at the first NUL, so output holding a
  // raw NUL would come back cut short and fail the comparison.
  return std::string(result.get());
}

TEST(FfiToJson, EntryFrame) {
  // A null input gives a null result, while empty or blank text is a valid document with no blocks
  // and gives an empty object.
  EXPECT_EQ(to_json(nullptr), std::nullopt);
  EXPECT_EQ(to_json(""), "{}");
  EXPECT_EQ(to_json("\n\n"), "{}");
  // Not UTF-8: rejected whole, even around a valid block.
  EXPECT_EQ(to_json("[SCHEMA:T]\na:int\n[DATA]\n\xFF\n"), std::nullopt);
  // A parse error gives null, not the blocks before it.
  EXPECT_EQ(to_json("[SCHEMA:T]\na:int\n[DATA]\n1\n\n[SCHEMA:U]\nb:date\n"), std::nullopt);
  // One cell under two declared fields is an error; the short row is not filled up with nulls.
  EXPECT_EQ(to_json("[SCHEMA:T]\na:int|b:str\n[DATA]\n1\n"), std::nullopt);
}

// Keys sort by byte at each level, whatever the order of blocks or columns: "Customer" comes
// before "call" because capitals sort first, and "city" before "t" although the header lists t
// first. The empty line under [ERROR:str] becomes null.
TEST(FfiToJson, CompactTextWithSortedKeys) {
  const char* text =
      "[RESULT]\n[t:float|city:str]\n21.5|Paris\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n"
      "[CALL]\n[get_weather]\ncity:Paris\nunits:metric\n\n"
      "[SCHEMA:Customer]\nID:int|name:str\n[DATA]\n1|Ann \"A\"\n2|Bo\tB\xC3\xA9\n";
  // The accented letter sits in an ordinary literal because raw literals leave \x escapes
  // undecoded. The raw \t is a backslash and a t, the escaped form of the real tab in the input.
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

// The @Customer.ID cell of order 10 holds 1, so the order hangs in an "Order" list inside customer
// 1 and gets no top-level key. The link cell stays in the child, and the float cell 2 is written
// as 2.0.
TEST(FfiToJson, NestedDocument) {
  const char* text =
      "[SCHEMA:Customer]\nID:int|name:str\n[DATA]\n1|Ann\n\n"
      "[SCHEMA:Order]\nID:int|@Customer.ID:int|total:float\n[DATA]\n10|1|2\n";
  EXPECT_EQ(to_json(text), R"({"Customer":[{"ID":1,"Order":[{"@Customer.ID":1,"ID":10,"total":2.0}],"name":"Ann"}]})");
}

struct Case {
  const char* name;
  const char* text;
  const char* document;
};

// A reference type in another schema takes Tag off the top level even when no row uses it, as the
// empty list shows; a reference in a result header leaves it there.
TEST(FfiToJson, ReferenceCellsHoldingListsOfKeys) {
  // Goes before each case. The third key is text in an int column, so "k7" can be looked up beside
  // 1 and 2.
  const std::string tags = "[SCHEMA:Tag]\nID:int|name:str\n[DATA]\n1|red\n2|blue\nk7|green\n\n";
  // In the Pair case the quoted cell is matched as a whole and finds the record whose ID is the
  // text [1,2]. The bare [1,2] in the next row is a list, and neither 1 nor 2 names a Pair, so it
  // stays.
  const Case cases[] = {
      {"integer keys", "[SCHEMA:Post]\nID:int|tags:@Tag.ID\n[DATA]\n1|[1,2]\n",
       R"({"Post":[{"ID":1,"tags":[{"ID":1,"name":"red"},{"ID":2,"name":"blue"}]}]})"},
      {"string keys match the first cell as text",
       "[SCHEMA:Post]\nID:int|tags:@Tag.ID\n[DATA]\n1|[\"k7\",\"1\",\"01\"]\n",
       R"({"Post":[{"ID":1,"tags":[{"ID":"k7","name":"green"},{"ID":1,"name":"red"},"01"]}]})"},
      {"a key naming no record, other elements and nested lists stay",
       "[SCHEMA:Post]\nID:int|tags:@Tag.ID\n[DATA]\n1|[9,2,2.0,true,null,{\"a\":1},[1]]\n",
       R"({"Post":[{"ID":1,"tags":[9,{"ID":2,"name":"blue"},2.0,true,null,{"a":1},[1]]}]})"},
      {"an empty list", "[SCHEMA:Post]\nID:int|tags:@Tag.ID\n[DATA]\n1|[]\n", R"({"Post":[{"ID":1,"tags":[]}]})"},
      {"a first cell holding the list as a string literal, and one that holds no list",
       "[SCHEMA:Post]\ntags:@Tag.ID|ID:int\n[DATA]\n\"[1,\\\"k7\\\"]\"|1\n\"[]\"|2\n\"[1\"|3\n\"k7\"|4\n",
       R"({"Post":[{"ID":1,"tags":[{"ID":1,"name":"red"},{"ID":"k7","name":"green"}]},{"ID":2,"tags":[]},)"
       R"({"ID":3,"tags":"[1"},{"ID":4,"tags":"k7"}]})"},
      {"a cell naming a record as a whole is that record",
       "[SCHEMA:Pair]\nID:str|n:int\n[DATA]\n\"[1,2]\"|12\n\n"
       "[SCHEMA:Post]\nID:int|p:@Pair.ID\n[DATA]\n1|\"[1,2]\"\n2|[1,2]\n",
       R"({"Post":[{"ID":1,"p":{"ID":"[1,2]","n":12}},{"ID":2,"p":[1,2]}],"Tag":[{"ID":1,"name":"red"},)"
       R"({"ID":2,"name":"blue"},{"ID":"k7","name":"green"}]})"},
      {"result rows, by reference type and by parent link name",
       "[RESULT]\n[t:@Tag.ID|@Tag.ID:int]\n\"[2]\"|[1,\"k7\"]\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n",
       R"({"Tag":[{"ID":1,"name":"red"},{"ID":2,"name":"blue"},{"ID":"k7","name":"green"}],)"
       R"("result":{"data":[{"Tag":[{"ID":1,"name":"red"},{"ID":"k7","name":"green"}],)"
       R"("t":[{"ID":2,"name":"blue"}]}],"error":null,"status":"SUCCESS"}})"},
      {"a key naming a record on the path stays",
       "[SCHEMA:Root]\nn:@Node.ID\n[DATA]\n1\n\n[SCHEMA:Node]\nID:int|next:@Node.ID\n[DATA]\n1|[1,2]\n2|[]\n",
       R"({"Root":[{"n":{"ID":1,"next":[1,{"ID":2,"next":[]}]}}],)"
       R"("Tag":[{"ID":1,"name":"red"},{"ID":2,"name":"blue"},{"ID":"k7","name":"green"}]})"},
  };
  // The joined string is a temporary that lives until the end of the full expression, so its
  // c_str() stays valid through the call.
  for (const auto& c : cases) EXPECT_EQ(to_json((tags + c.text).c_str()), c.document) << c.name;
}

TEST(FfiToJson, RecordsPairWithTheSchemaBlockBeforeTheirData) {
  // In the last case the first C schema links to P but the last one does not, so row {"@P.ID":1}
  // stays in the top-level C list instead of moving under P.
  const Case cases[] = {
      {"two schema blocks of one label", "[SCHEMA:U]\na:int|b:int\n[DATA]\n1|2\n[SCHEMA:U]\nx:str\n[DATA]\nq\n",
       R"({"U":[{"a":1,"b":2},{"x":"q"}]})"},
      {"a reference into the earlier rows",
       "[SCHEMA:U]\nID:int|a:int\n[DATA]\n1|5\n\n[SCHEMA:U]\nID:int|x:str\n[DATA]\n2|q\n\n"
       "[SCHEMA:O]\nID:int|u:@U.ID|w:@U.ID\n[DATA]\n10|1|[2,1]\n",
       R"({"O":[{"ID":10,"u":{"ID":1,"a":5},"w":[{"ID":2,"x":"q"},{"ID":1,"a":5}]}]})"},
      {"the last schema alone decides what is top-level and where children hang",
       "[SCHEMA:P]\nID:int\n[DATA]\n1\n\n[SCHEMA:C]\n@P.ID:int\n[DATA]\n1\n\n[SCHEMA:C]\nv:int\n[DATA]\n2\n",
       R"({"C":[{"@P.ID":1},{"v":2}],"P":[{"ID":1}]})"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_json(c.text), c.document) << c.name;
}

}  // namespace
