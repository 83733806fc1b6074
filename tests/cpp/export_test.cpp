// The document form: top-level labels, record objects typed by their schema,
// the function, call and result entries, and which entry wins a key.

#include <gtest/gtest.h>

#include <string>

#include "export_test_support.h"

namespace quorvil::json {
namespace {

using testing::data_message;
using testing::document_of;
using testing::schema_message;

// Holds one input text and the exact document expected for it. Most tests here are tables of such
// cases run through expect_documents, which converts each text and compares the whole JSON string.
// Tests that need input the parser does not produce, or cells placed directly, build message lists
// and hand those to document_of instead. Together they fix which labels reach the top level, how a
// cell becomes a JSON value, and which entry wins when two want the same key.
struct TextCase {
  const char* name;
  const char* text;
  const char* document;
};

// Takes a begin and end pointer so that tables of any length can share it. A failed case does not
// stop the ones after it, and its name is printed because the reported line is the same for all.
void expect_documents(const TextCase* begin, const TextCase* end) {
  for (auto c = begin; c != end; ++c) EXPECT_EQ(document_of(c->text), c->document) << c->name;
}

TEST(ExportDocument, TopLevelLabelsAndRecordObjects) {
  // Several cases turn on which schema is consulted. Cell 05 becomes 5 because the int schema
  // stands before its data; the later str schema would have left it as the string "05". Labels are
  // hidden by schema fields alone: Order disappears though no Customer schema exists, and Customer
  // disappears though Order has no data. In the sorting case the underscore falls between upper
  // and lower case, giving B, _x, a, z.
  const TextCase cases[] = {
      {"no blocks", "", "{}"},
      {"text outside blocks", "hello\n", "{}"},
      {"records typed by their schema",
       "[SCHEMA:Customer]\nID:int|name:str\n[DATA]\n1|Ann\n2|Bo\n",
       R"({"Customer":[{"ID":1,"name":"Ann"},{"ID":2,"name":"Bo"}]})"},
      {"empty cell", "[SCHEMA:T]\na:int|b:str\n[DATA]\n_|_\n", R"({"T":[{"a":"","b":""}]})"},
      {"data before any schema is left out", "[DATA]\n1|x\n\n[SCHEMA:T]\na:int\n", "{}"},
      {"schema without data is not written", "[SCHEMA:T]\na:int\n", "{}"},
      {"data block without records", "[SCHEMA:T]\na:int\n[DATA]\n", R"({"T":[]})"},
      {"data blocks of one label append in message order",
       "[SCHEMA:T]\na:int\n[DATA]\n1\n\n[SCHEMA:U]\nb:int\n[DATA]\n9\n\n[SCHEMA:T]\na:int\n[DATA]\n2\n",
       R"({"T":[{"a":1},{"a":2}],"U":[{"b":9}]})"},
      {"records pair with the schema block before their data block, not a later one",
       "[SCHEMA:T]\na:int\n[DATA]\n05\n\n[SCHEMA:T]\nb:str\n",
       R"({"T":[{"a":5}]})"},
      {"a later field replaces an earlier one with the same name",
       "[SCHEMA:T]\na:int|a:str\n[DATA]\n1|x\n", R"({"T":[{"a":"x"}]})"},
      {"keys sort by bytes: upper case first",
       "[SCHEMA:b]\nz:int|B:int|a:int|_x:int\n[DATA]\n1|2|3|4\n\n[SCHEMA:A]\nv:int\n[DATA]\n5\n",
       R"({"A":[{"v":5}],"b":[{"B":2,"_x":4,"a":3,"z":1}]})"},
      {"a field name keeps its blanks", "[SCHEMA:T]\nb:int| a :int\n[DATA]\n1|2\n",
       R"({"T":[{" a ":2,"b":1}]})"},
      {"a parent link field makes a child schema that is not top-level",
       "[SCHEMA:Order]\nID:int|@Customer.ID:int\n[DATA]\n1|7\n", "{}"},
      {"a referenced table is not top-level",
       "[SCHEMA:Customer]\nID:int\n[DATA]\n7\n\n[SCHEMA:Order]\nID:int|c:@Customer.ID\n",
       "{}"},
  };
  expect_documents(std::begin(cases), std::end(cases));
}

// The declared type guides the conversion but does not force it, so abc in an int field stays a
// string. An int cell may have a plus sign or leading zeros, and 9223372036854775808, one more
// than a signed 64-bit integer holds, is still written as an integer. A str cell that reads as
// JSON is written as that value, so true and [1,2] lose their quotes, while 007 is not valid JSON
// and keeps them. The value 1e400 is too large for a double: float gives null, str keeps the text.
TEST(ExportDocument, CellsConvertByFieldType) {
  struct TypedCase {
    const char* type;
    const char* cell;
    const char* value;
  } cases[] = {
      {"int", "+5", "5"},
      {"int", "7.5", "7.5"},
      {"int", "abc", R"("abc")"},
      {"int", "9223372036854775808", "9223372036854775808"},
      {"int", "007", "7"},
      {"float", "2", "2.0"},
      {"float", "1e3", "1000.0"},
      {"float", "NaN", "null"},
      {"float", "1e400", "null"},
      {"float", "1,5", R"("1,5")"},
      {"str", "[1,2]", "[1,2]"},
      {"str", "007", R"("007")"},
      {"str", "1e400", R"("1e400")"},
      {"str", "-0", "-0.0"},
      {"str", "true", "true"},
      {"str", "null", "null"},
      {"any", "42", "42"},
      {"any", R"({"k":"v"})", R"({"k":"v"})"},
      // A reference that finds no record keeps the cell's own value.
      {"@Nowhere.ID", "8", "8"},
      {"@Nowhere.ID", "x", R"("x")"},
  };
  for (const auto& c : cases) {
    // Cells are placed straight into a message, so the conversion is tested without the text
    // parser having a say in what the cell holds.
    std::vector<ast::AgentMessage> messages{
        schema_message("T", std::string("v:") + c.type),
        data_message("T", {{c.cell}}),
    };
    // Both type and cell are printed on failure, as 007 and 1e400 each occur under two types with
    // different results.
    EXPECT_EQ(document_of(messages), std::string(R"({"T":[{"v":)") + c.value + "}]}")
        << c.type << " " << c.cell;
  }
}

// Fields are written only as far as there are cells, and cells beyond the last field are dropped.
// In the third row the second "a" takes x and replaces the 1, and extra is ignored. An empty
// record gives an empty object, not null, because its schema is known.
TEST(ExportDocument, FieldsAndCellsPairByPosition) {
  std::vector<ast::AgentMessage> messages{
      schema_message("T", "a:int|b:int|a:str"),
      data_message("T", {{"1"}, {"1", "2"}, {"1", "2", "x", "extra"}, {}}),
  };
  // With two cells the second "a" has no cell, so the first one stands.
  EXPECT_EQ(document_of(messages), R"({"T":[{"a":1},{"a":1,"b":2},{"a":"x","b":2},{}]})");
}

// The first record has no schema before it and falls back to the label's last one, giving b. The
// second follows the a:int schema and keeps it, even though another schema comes later. Both
// records still share one array in message order.
TEST(ExportDocument, RecordsReadBeforeAnySchemaOfTheirLabelPairWithItsLast) {
  // Message lists only: the parser labels no data before a schema.
  std::vector<ast::AgentMessage> messages{
      data_message("T", {{"1"}}),
      schema_message("T", "a:int"),
      data_message("T", {{"2"}}),
      schema_message("T", "b:str"),
  };
  EXPECT_EQ(document_of(messages), R"({"T":[{"b":1},{"a":2}]})");
}

// Without a schema there are no field names, so a record becomes null whether or not it has cells,
// and the array still shows how many records there were. Data that carries no label has no key to
// go under and is left out.
TEST(ExportDocument, LabelsWithoutSchemaGiveNulls) {
  // No schema at all: every label is top-level.
  EXPECT_EQ(document_of({data_message("X", {{"1"}, {}}), data_message(std::nullopt, {{"2"}})}),
            R"({"X":[null,null]})");
  // With schemas known, a label that is neither a child nor referenced stays.
  EXPECT_EQ(document_of({schema_message("T", "a:int"), data_message("X", {{"1"}})}),
            R"({"X":[null]})");
  // With schemas known, a label without schema can still be hidden by a
  // reference to it.
  EXPECT_EQ(document_of({schema_message("T", "x:@X.ID"), data_message("X", {{"1"}})}), "{}");
}

TEST(ExportDocument, FunctionsCallAndResult) {
  // A star on an input type sets required and is not part of the type written. A later parameter
  // replaces the whole earlier entry, so a:int* followed by a:float ends as a float that is not
  // required. Reference types in a signature are written as text and not resolved. Call arguments
  // skip cell conversion, which is why 42 stays a string. Calls are not merged: the second call
  // has no arguments although the first had one. The error text is independent of the status, so
  // SUCCESS can come with boom, and an empty error is null.
  const TextCase cases[] = {
      {"function object",
       "[FUNCTIONS]\n[f]\nDESC[]\nIN[a:int*]\nOUT[b:@Customer.ID]\n",
       R"({"functions":[{"description":"","inputs":{"a":{"required":true,"type":"int"}},"name":"f","outputs":{"b":"@Customer.ID"}}]})"},
      {"parameters sort and the later of two names wins",
       "[FUNCTIONS]\n[f]\nDESC[d]\nIN[z:str|a:int*|a:float]\nOUT[y:any|b:int|y:str]\n",
       R"({"functions":[{"description":"d","inputs":{"a":{"required":false,"type":"float"},"z":{"required":false,"type":"str"}},"name":"f","outputs":{"b":"int","y":"str"}}]})"},
      {"functions of every block, in order",
       "[FUNCTIONS]\n[f]\nDESC[]\nIN[]\nOUT[]\n[FUNCTIONS]\n[g]\nDESC[]\nIN[]\nOUT[]\n[h]\nDESC[]\nIN[]\nOUT[]\n",
       R"({"functions":[{"description":"","inputs":{},"name":"f","outputs":{}},{"description":"","inputs":{},"name":"g","outputs":{}},{"description":"","inputs":{},"name":"h","outputs":{}}]})"},
      {"empty functions block adds nothing", "[FUNCTIONS]\n", "{}"},
      {"call arguments stay strings, the last of a name wins",
       "[CALL]\n[get]\nx:1\nn:42\nx:2\n",
       R"({"call":{"arguments":{"n":"42","x":"2"},"function":"get"}})"},
      {"call without arguments", "[CALL]\n[get]\n", R"({"call":{"arguments":{},"function":"get"}})"},
      {"only the last call",
       "[CALL]\n[first]\na:1\n[CALL]\n[second]\n",
       R"({"call":{"arguments":{},"function":"second"}})"},
      {"result with error and no message",
       "[RESULT]\n[]\n[STATUS:str]\nERROR\n[ERROR:str]\n",
       R"({"result":{"data":[],"error":null,"status":"ERROR"}})"},
      {"result rows typed by the output header",
       "[RESULT]\n[t:float|city:str|n:int|t2:float]\n21|Paris|x|abc\n[STATUS:str]\nSUCCESS\n[ERROR:str]\nboom\n",
       R"({"result":{"data":[{"city":"Paris","n":"x","t":21.0,"t2":"abc"}],"error":"boom","status":"SUCCESS"}})"},
      {"result rows pair by position",
       "[RESULT]\n[a:int|b:int|a:str]\n1\n1|2\n1|2|x|extra\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n",
       R"({"result":{"data":[{"a":1},{"a":1,"b":2},{"a":"x","b":2}],"error":null,"status":"SUCCESS"}})"},
      {"only the last result",
       "[RESULT]\n[]\n[STATUS:str]\nERROR\n[ERROR:str]\nfirst\n[RESULT]\n[]\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n",
       R"({"result":{"data":[],"error":null,"status":"SUCCESS"}})"},
      {"upper-case labels sort before the fixed keys",
       "[SCHEMA:Customer]\nID:int\n[DATA]\n1\n\n[RESULT]\n[]\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n[CALL]\n[f]\n",
       R"({"Customer":[{"ID":1}],"call":{"arguments":{},"function":"f"},"result":{"data":[],"error":null,"status":"SUCCESS"}})"},
  };
  expect_documents(std::begin(cases), std::end(cases));
}

TEST(ExportDocument, FixedEntriesReplaceLabelsOfTheSameName) {
  // A fixed entry takes the key only when it has something to write. An empty functions block
  // leaves the label's records in place, while a result replaces them even when its data is empty.
  // The label's records are replaced as a whole, not combined with the fixed entry.
  const TextCase cases[] = {
      {"label call without a call stays", "[SCHEMA:call]\nx:int\n[DATA]\n1\n", R"({"call":[{"x":1}]})"},
      {"label call replaced by the call",
       "[SCHEMA:call]\nx:int\n[DATA]\n1\n\n[CALL]\n[f]\nk:v\n",
       R"({"call":{"arguments":{"k":"v"},"function":"f"}})"},
      {"label functions replaced by the functions",
       "[SCHEMA:functions]\nx:int\n[DATA]\n1\n\n[FUNCTIONS]\n[f]\nDESC[]\nIN[]\nOUT[]\n",
       R"({"functions":[{"description":"","inputs":{},"name":"f","outputs":{}}]})"},
      {"label functions stays when no function is defined",
       "[SCHEMA:functions]\nx:int\n[DATA]\n1\n\n[FUNCTIONS]\n",
       R"({"functions":[{"x":1}]})"},
      {"label result replaced by the result",
       "[SCHEMA:result]\nx:int\n[DATA]\n1\n\n[RESULT]\n[]\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n",
       R"({"result":{"data":[],"error":null,"status":"SUCCESS"}})"},
  };
  expect_documents(std::begin(cases), std::end(cases));
}

TEST(ExportDocument, ResultRowsFollowReferences) {
  const char* customers = "[SCHEMA:Customer]\nID:int|name:str\n[DATA]\n7|Ann\n8|Bo\n\n";
  const char* tail = "[STATUS:str]\nSUCCESS\n[ERROR:str]\n";
  const struct {
    const char* name;
    const char* header_and_rows;
    const char* row;
  } cases[] = {
      {"reference type keeps the parameter name", "[c:@Customer.ID]\n7\n",
       R"({"c":{"ID":7,"name":"Ann"}})"},
      {"@ name is keyed by the label after it", "[@Customer.ID:int]\n8\n",
       R"({"Customer":{"ID":8,"name":"Bo"}})"},
      {"@ name without a full stop names the whole rest", "[@Customer:str]\n7\n",
       R"({"Customer":{"ID":7,"name":"Ann"}})"},
      {"@ name with a reference type refers to the type's label", "[@Other.x:@Customer.ID]\n7\n",
       R"({"Customer":{"ID":7,"name":"Ann"}})"},
      {"no matching record keeps the cell", "[c:@Customer.ID|@Customer.ID:int]\n9|07\n",
       R"({"Customer":"07","c":9})"},
      {"unknown label keeps the cell", "[c:@Ghost.ID|@Ghost:int]\n7|[1]\n", R"({"Ghost":[1],"c":7})"},
      {"the later of two pairs with one key wins", "[@Customer.ID:int|@Customer.name:str]\n7|8\n",
       R"({"Customer":{"ID":8,"name":"Bo"}})"},
  };
  for (const auto& c : cases) {
    std::string text = std::string(customers) + "[RESULT]\n" + c.header_and_rows + tail;
    // Customer stays at top level in every case, because references from a result header do not
    // hide a label the way those in a schema do.
    EXPECT_EQ(document_of(text),
              std::string(R"({"Customer":[{"ID":7,"name":"Ann"},{"ID":8,"name":"Bo"}],"result":{"data":[)") +
                  c.row + R"(],"error":null,"status":"SUCCESS"}})")
        << c.name;
  }
}

TEST(ExportDocument, SameDocumentEveryTime) {
  // Many labels, so hash-map walk orders would show if they reached the output.
  std::string text;
  for (int i = 0; i < 40; ++i) {
    std::string n = std::to_string(i);
    // Each label holds one record linked to P 1, so all forty become keys of a single object. P
    // itself comes last in the text, which also shows that children may be read before their
    // parent.
    text += "[SCHEMA:L" + n + "]\nID:int|@P.ID:int\n[DATA]\n" + n + "|1\n\n";
  }
  text += "[SCHEMA:P]\nID:int\n[DATA]\n1\n";
  std::string first = document_of(text);
  // Keys sort as text, so L1 would be followed by L10 and not L2; the check stops at L1, where
  // both orders agree.
  EXPECT_EQ(first.rfind(R"({"P":[{"ID":1,"L0":[{"@P.ID":1,"ID":0}],"L1":[)", 0), 0u);
  // Repeated conversions must match the first byte for byte.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(document_of(text), first);
}

}  // namespace
}  // namespace quorvil::json
