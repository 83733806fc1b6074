// Record groups of data documents, and whole realistic documents.

#include <gtest/gtest.h>

#include "import_test_support.h"
#include "parser/parser.h"

namespace quorvil::testing {
namespace {

// Scalars at the root become one record labelled with the group's key plus _parent, and the
// group's rows link to it; without root scalars there is neither record nor link column. When the
// group sits inside an object, that object's key gives the name, as in data_parent. Booleans are
// typed str, and so is a field that holds nothing but null. Fields follow ID and the parent link
// in the order of the raw keys, so "a:b" comes before "a|b" even though both are written escaped.
TEST(RecordGroup, Rules) {
  const ImportCase cases[] = {
      {"parent record from scalars; an element's own ID does not advance the counter",
       R"({"count":2,"page":"a","users":[{"name":"Ann","ID":7},{"name":"Bob"}]})",
       "[SCHEMA:users_parent]\nID:int|count:int|page:str\n\n[DATA]\n1|2|a\n\n"
       "[SCHEMA:users]\nID:int|@users_parent.ID:int|name:str\n\n[DATA]\n7|1|Ann\n1|1|Bob\n\n"},
      {"no scalars, no parent", R"({"users":[{"name":"Ann"}]})",
       "[SCHEMA:users]\nID:int|name:str\n\n[DATA]\n1|Ann\n\n"},
      {"parent field types; arrays and objects are not envelope members",
       R"({"b":true,"f":2.5,"i":-3,"n":null,"s":"x","g":[{"a":1}],"o":{},"l":[1]})",
       "[SCHEMA:g_parent]\nID:int|b:str|f:float|i:int|n:str|s:str\n\n[DATA]\n1|true|2.5|-3|null|"
       "x\n\n"
       "[SCHEMA:g]\nID:int|@g_parent.ID:int|a:int\n\n[DATA]\n1|1|1\n\n"},
      {"one parent record per group of one key",
       R"({"total":3,"data":{"items":[{"n":1}],"tags":[{"t":"x"}]}})",
       "[SCHEMA:data_parent]\nID:int|total:int\n\n[DATA]\n1|3\n2|3\n\n"
       "[SCHEMA:items]\nID:int|@data_parent.ID:int|n:int\n\n[DATA]\n1|1|1\n\n"
       "[SCHEMA:tags]\nID:int|@data_parent.ID:int|t:str\n\n[DATA]\n1|2|x\n\n"},
      {"own ID used for the children's link; arrays extracted once",
       R"({"orders":[{"ID":5,"lines":[{"sku":"a"},{"sku":"b"}]}]})",
       "[SCHEMA:orders]\nID:int|lines:@lines.ID\n\n[DATA]\n5|1\n\n"
       "[SCHEMA:lines]\nID:int|@orders.ID:int|sku:str\n\n[DATA]\n1|5|a\n2|5|b\n\n"},
      {"own ID of any kind, as cell text", R"({"g":[{"ID":"abc","k":[{"x":1}]},{"ID":2.5}]})",
       "[SCHEMA:g]\nID:int|k:@k.ID\n\n[DATA]\nabc|1\n2.5|_\n\n"
       "[SCHEMA:k]\nID:int|@g.ID:int|x:int\n\n[DATA]\n1|abc|1\n\n"},
      {"non-object elements leave no record", R"({"g":[{"a":1},2,null,{"a":3}]})",
       "[SCHEMA:g]\nID:int|a:int\n\n[DATA]\n1|1\n2|3\n\n"},
      {"members first met in later elements are fields after the first element's",
       R"({"g":[{"b":1,"a":2},{"b":3,"d":4,"c":[{"x":1}]},{"e":{"y":5},"a":6}]})",
       "[SCHEMA:g]\nID:int|a:int|b:int|c:@c.ID|d:int|e:@e.ID\n\n"
       "[DATA]\n1|2|1|_|_|_\n2|_|3|1|4|_\n3|6|_|_|_|1\n\n"
       "[SCHEMA:c]\nID:int|@g.ID:int|x:int\n\n[DATA]\n1|2|1\n\n"
       "[SCHEMA:e]\nID:int|y:int\n\n[DATA]\n1|5\n\n"},
      {"an object member that starts as null",
       R"({"issues":[{"id":1,"assignee":null},{"id":2,"assignee":{"login":"ann"},"milestone":{"title":"v1"}}]})",
       "[SCHEMA:issues]\nID:int|assignee:@assignee.ID|id:int|milestone:@milestone.ID\n\n"
       "[DATA]\n1|null|1|_\n2|1|2|1\n\n"
       "[SCHEMA:assignee]\nID:int|login:str\n\n[DATA]\n1|ann\n\n"
       "[SCHEMA:milestone]\nID:int|title:str\n\n[DATA]\n1|v1\n\n"},
      {"a field's type comes from its first value that is not null",
       R"({"g":[{"f":null,"n":null,"s":null},{"f":2.5,"n":null,"s":true},{"f":"x","s":1}]})",
       "[SCHEMA:g]\nID:int|f:float|n:str|s:str\n\n[DATA]\n1|null|null|null\n2|2.5|null|true\n3|x|_|1\n\n"},
      {"arrays without objects make no group",
       R"({"n":[1,2],"e":[],"s":["a",{"b":1}],"g":[{"a":1}]})",
       "[SCHEMA:g]\nID:int|a:int\n\n[DATA]\n1|1\n\n"},
      {"only the root's scalars are envelope members",
       R"({"total":5,"meta":{"page":2,"items":[{"n":1}]}})",
       "[SCHEMA:meta_parent]\nID:int|total:int\n\n[DATA]\n1|5\n\n"
       "[SCHEMA:items]\nID:int|@meta_parent.ID:int|n:int\n\n[DATA]\n1|1|1\n\n"},
      {"a string holding a JSON object is read like one",
       R"({"payload":"{\"items\":[{\"n\":1}],\"x\":2}","v":1})",
       "[SCHEMA:payload_parent]\nID:int|v:int\n\n[DATA]\n1|1\n\n"
       "[SCHEMA:items]\nID:int|@payload_parent.ID:int|n:int\n\n[DATA]\n1|1|1\n\n"},
      {"strings that are not JSON objects are passed over",
       R"({"a":"[{\"x\":1}]","b":"{oops","c":"7","g":[{"k":1}]})",
       "[SCHEMA:g_parent]\nID:int|a:str|b:str|c:str\n\n[DATA]\n1|[{\"x\":1}]|{oops|7\n\n"
       "[SCHEMA:g]\nID:int|@g_parent.ID:int|k:int\n\n[DATA]\n1|1|1\n\n"},
      {"function definitions as written by the export are a plain group",
       R"({"functions":[{"name":"f","description":"d","inputs":[],"outputs":[]}]})",
       "[SCHEMA:functions]\nID:int|description:str|inputs:str|name:str|outputs:str\n\n"
       "[DATA]\n1|d|[]|f|[]\n\n"},
      {"nested objects: group label first, then the nested labels as met",
       R"({"g":[{"z":{"v":1},"a":{"w":2}},{"z":{"v":3},"a":{"w":4}}]})",
       "[SCHEMA:g]\nID:int|a:@a.ID|z:@z.ID\n\n[DATA]\n1|1|1\n2|2|2\n\n"
       "[SCHEMA:a]\nID:int|w:int\n\n[DATA]\n1|2\n2|4\n\n"
       "[SCHEMA:z]\nID:int|v:int\n\n[DATA]\n1|1\n2|3\n\n"},
      {"a later group extends the schema of its label with its own fields",
       R"({"a":[{"x":1}],"b":{"a":[{"y":"q"}]}})",
       "[SCHEMA:a]\nID:int|x:int|y:str\n\n[DATA]\n1|1|_\n2|_|q\n\n"},
      {"element member named like the parent link field fills that field",
       R"({"k":1,"g":[{"@g_parent.ID":"own","a":1},{"a":2}]})",
       "[SCHEMA:g_parent]\nID:int|k:int\n\n[DATA]\n1|1\n\n"
       "[SCHEMA:g]\nID:int|@g_parent.ID:int|%40g_parent.ID:str|a:int\n\n[DATA]\n1|own|own|1\n2|1|_|"
       "2\n\n"},
      {"odd keys", R"({"g":[{"":1,"ID":2,"@x.ID":3,"a|b":4,"a:b":5}]})",
       "[SCHEMA:g]\nID:int|:int|%40x.ID:int|a%3Ab:int|a%7Cb:int\n\n[DATA]\n2|1|3|5|4\n\n"},
      {"an empty key as group key", R"({"":[{"a":1}],"x":2})",
       "[SCHEMA:_parent]\nID:int|x:int\n\n[DATA]\n1|2\n\n"
       "[SCHEMA:]\nID:int|@_parent.ID:int|a:int\n\n[DATA]\n1|1|1\n\n"},
      // The array's first element gets its ID only after the member b made a
      // record of the same label; the cell points at the array's element.
      {"references hold their own record's ID when labels repeat inside",
       R"({"g":[{"a":[{"n":1}],"b":{"a":{"v":1}}}]})",
       "[SCHEMA:g]\nID:int|a:@a.ID|b:@b.ID\n\n[DATA]\n1|2|1\n\n"
       "[SCHEMA:a]\nID:int|v:int|@g.ID:int|n:int\n\n[DATA]\n1|1|_|_\n2|_|1|1\n\n"
       "[SCHEMA:b]\nID:int|a:@a.ID\n\n[DATA]\n1|1\n\n"},
      // Every row links to the group's own parent record, also after a
      // nested value made records under the parent's label.
      {"parent link is the parent record's ID when its label repeats inside",
       R"({"k":1,"g":[{"g_parent":{"x":1}},{"g_parent":{"x":2}}]})",
       "[SCHEMA:g_parent]\nID:int|k:int|x:int\n\n[DATA]\n1|1|_\n2|_|1\n3|_|2\n\n"
       "[SCHEMA:g]\nID:int|@g_parent.ID:int|g_parent:@g_parent.ID\n\n[DATA]\n1|1|2\n2|1|3\n\n"},
  };
  expect_imports(cases, false);
}

// Realistic documents: the text must also parse back to the same messages,
// since every label's objects share one shape.
void expect_import_and_parse_back(const char* json_text, const char* expected) {
  // The messages are kept beside the text written from them, so that one import can be checked
  // both against the expected notation and against what the parser reads back.
  auto messages = import_messages(read_document(json_text));
  std::string text = messages_text(messages);
  EXPECT_EQ(text, expected);
  // Parses the text just produced, not the expected one, so the round trip is still checked when
  // the comparison above fails.
  auto parsed = parser::parse(text);
  // ASSERT_TRUE returns from this function on failure, so value() is not reached without a parsed
  // result. It needs a void function, and it ends only this helper, not the calling test.
  ASSERT_TRUE(parsed.ok());
  // Compares messages instead of text, so a cell that has the right characters but reads back as
  // something else is caught.
  EXPECT_EQ(parsed.value(), messages);
}

// The lower-case id is an ordinary field, so the rows are numbered 1 and 2 and keep 11 and 12 in a
// column of their own. An array of strings becomes one str cell holding its JSON text, []
// included. The links object holds no array of objects and is not a root scalar, so it leaves
// nothing in the output.
TEST(ImportDocuments, ApiResponseWrappingItems) {
  expect_import_and_parse_back(
      R"({"page":1,"per_page":2,"total":5,
          "items":[{"id":11,"title":"First","author":{"login":"ann"},"tags":["a","b"]},
                   {"id":12,"title":"Second","author":{"login":"bob"},"tags":[]}],
          "links":{"next":"/items?page=2"}})",
      "[SCHEMA:items_parent]\nID:int|page:int|per_page:int|total:int\n\n[DATA]\n1|1|2|5\n\n"
      "[SCHEMA:items]\nID:int|@items_parent.ID:int|author:@author.ID|id:int|tags:str|title:str\n\n"
      "[DATA]\n1|1|1|11|[\"a\",\"b\"]|First\n2|1|2|12|[]|Second\n\n"
      "[SCHEMA:author]\nID:int|login:str\n\n[DATA]\n1|ann\n2|bob\n\n");
}

// The orders' own IDs serve as row IDs and as the links in the item rows. Item IDs run on across
// orders: the first order takes 1 and 2, so the second order's items cell is 3. The null next is a
// scalar too and lands in the parent record.
TEST(ImportDocuments, OrdersWithCustomerAndLineItems) {
  expect_import_and_parse_back(
      R"({"orders":[
           {"ID":1001,"customer":{"name":"Ann","email":"ann@example.com"},
            "items":[{"sku":"A1","qty":2,"price":9.5},{"sku":"B2","qty":1,"price":20.0}],"total":39.0},
           {"ID":1002,"customer":{"name":"Bob","email":"bob@example.com"},
            "items":[{"sku":"C3","qty":5,"price":1.25}],"total":6.25}],
          "count":2,"next":null})",
      "[SCHEMA:orders_parent]\nID:int|count:int|next:str\n\n[DATA]\n1|2|null\n\n"
      "[SCHEMA:orders]\nID:int|@orders_parent.ID:int|customer:@customer.ID|items:@items.ID|total:"
      "float\n\n"
      "[DATA]\n1001|1|1|1|39.0\n1002|1|2|3|6.25\n\n"
      "[SCHEMA:customer]\nID:int|email:str|name:str\n\n"
      "[DATA]\n1|ann@example.com|Ann\n2|bob@example.com|Bob\n\n"
      "[SCHEMA:items]\nID:int|@orders.ID:int|price:float|qty:int|sku:str\n\n"
      "[DATA]\n1|1001|9.5|2|A1\n2|1001|20.0|1|B2\n3|1002|1.25|5|C3\n\n");
}

// The kind names the outermost record, which is made from the members of spec; metadata leaves
// nothing in the output. A directly nested object is written before its holder, so matchLabels
// precedes selector and Deployment comes last. Array elements follow the record they link to, as
// containers follow spec. The label spec belongs to the template's inner object alone, since the
// outer one is written as Deployment.
TEST(ImportDocuments, DeploymentManifest) {
  expect_import_and_parse_back(
      R"({"apiVersion":"apps/v1","kind":"Deployment",
          "metadata":{"name":"web","labels":{"app":"web"}},
          "spec":{"replicas":3,"selector":{"matchLabels":{"app":"web"}},
                  "template":{"spec":{"containers":[
                    {"name":"web","image":"nginx:1.25","ports":[{"containerPort":80}]}]}}}})",
      "[SCHEMA:matchLabels]\nID:int|app:str\n\n[DATA]\n1|web\n\n"
      "[SCHEMA:selector]\nID:int|matchLabels:@matchLabels.ID\n\n[DATA]\n1|1\n\n"
      "[SCHEMA:spec]\nID:int|containers:@containers.ID\n\n[DATA]\n1|1\n\n"
      "[SCHEMA:containers]\nID:int|@spec.ID:int|image:str|name:str|ports:@ports.ID\n\n"
      "[DATA]\n1|1|nginx:1.25|web|1\n\n"
      "[SCHEMA:ports]\nID:int|@containers.ID:int|containerPort:int\n\n[DATA]\n1|1|80\n\n"
      "[SCHEMA:template]\nID:int|spec:@spec.ID\n\n[DATA]\n1|1\n\n"
      "[SCHEMA:Deployment]\nID:int|replicas:int|selector:@selector.ID|template:@template.ID\n\n"
      "[DATA]\n1|3|1|1\n\n");
}

// Result rows have no ID column, and the hours rows accordingly have no parent link field. The
// hours cell gives the first element's ID: 1 for Oslo, whose two hours take 1 and 2, and 3 for
// Bergen. The input has no error member, which leaves the line under [ERROR:str] empty.
TEST(ImportDocuments, ResultWithNestedRecords) {
  expect_import_and_parse_back(
      R"({"result":{"status":"SUCCESS","data":[
           {"city":"Oslo","temp":-3.5,"station":{"code":"OSL"},"hours":[{"h":1,"t":-4.0},{"h":2,"t":-3.0}]},
           {"city":"Bergen","temp":4.0,"station":{"code":"BGO"},"hours":[{"h":1,"t":3.5}]}]}})",
      "[RESULT]\n[city:str|hours:@hours.ID|station:@station.ID|temp:float]\n"
      "Oslo|1|1|-3.5\nBergen|3|2|4.0\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n"
      "[SCHEMA:hours]\nID:int|h:int|t:float\n\n[DATA]\n1|1|-4.0\n2|2|-3.0\n3|1|3.5\n\n"
      "[SCHEMA:station]\nID:int|code:str\n\n[DATA]\n1|OSL\n2|BGO\n\n");
}

}  // namespace
}  // namespace quorvil::testing
