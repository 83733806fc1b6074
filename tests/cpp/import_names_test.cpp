// Labels and field names made from JSON keys and "kind" values: a character
// the notation would read as its own syntax at that place is written as %XX
// per UTF-8 byte, so the text reads back as the same names. Every other
// character, "%" included, stays.

#include <gtest/gtest.h>

#include "import_test_support.h"

namespace quorvil::testing {
namespace {

// The place decides what is escaped. In a label that is ".", ":", "|", "[", "]", a line break, a
// leading "@" and white space at either end. A field name keeps ".", "[" and "]", except for a "["
// that opens a result's first output. One field can therefore hold a key in two spellings:
// "metadata.labels" gives metadata.labels:@metadata%2Elabels.ID, since the type after the colon
// names a label. In a link such as @%40graph_parent.ID the first "@" and the last "." are the
// import's own syntax and stay bare, while the label between them is escaped.
TEST(ImportNames, SyntaxInKeysIsWrittenAsPercentEscapes) {
  const ImportCase cases[] = {
      {"a key that needs nothing", R"({"users":[{"name":"Ann"}]})",
       "[SCHEMA:users]\nID:int|name:str\n\n[DATA]\n1|Ann\n\n"},
      {"'.' in a label, not in a field name", R"({"pods":[{"name":"a","metadata.labels":{"app":"web"}}]})",
       "[SCHEMA:pods]\nID:int|metadata.labels:@metadata%2Elabels.ID|name:str\n\n[DATA]\n1|1|a\n\n"
       "[SCHEMA:metadata%2Elabels]\nID:int|app:str\n\n[DATA]\n1|web\n\n"},
      {"'.' in the label of an array of objects and of a group",
       R"({"a.b":[{"c.d":[{"v":1}]}]})",
       "[SCHEMA:a%2Eb]\nID:int|c.d:@c%2Ed.ID\n\n[DATA]\n1|1\n\n"
       "[SCHEMA:c%2Ed]\nID:int|@a%2Eb.ID:int|v:int\n\n[DATA]\n1|1|1\n\n"},
      {"'.' in a group key: its parent label and link field",
       R"({"n":1,"x.y":{"items":[{"v":2}]}})",
       "[SCHEMA:x%2Ey_parent]\nID:int|n:int\n\n[DATA]\n1|1\n\n"
       "[SCHEMA:items]\nID:int|@x%2Ey_parent.ID:int|v:int\n\n[DATA]\n1|1|2\n\n"},
      {"':' in a field name and a label", R"({"items":[{"xmlns:dc":"x","dc:creator":{"name":"A"}}]})",
       "[SCHEMA:items]\nID:int|dc%3Acreator:@dc%3Acreator.ID|xmlns%3Adc:str\n\n[DATA]\n1|1|x\n\n"
       "[SCHEMA:dc%3Acreator]\nID:int|name:str\n\n[DATA]\n1|A\n\n"},
      {"':' in a kind value", R"({"apiVersion":"v1","kind":"v1:Pod","spec":{"n":1}})",
       "[SCHEMA:v1%3APod]\nID:int|n:int\n\n[DATA]\n1|1\n\n"},
      {"'|' in a field name and a label", R"({"g":[{"a|b":{"c":1},"x|y":2}]})",
       "[SCHEMA:g]\nID:int|a%7Cb:@a%7Cb.ID|x%7Cy:int\n\n[DATA]\n1|1|2\n\n"
       "[SCHEMA:a%7Cb]\nID:int|c:int\n\n[DATA]\n1|1\n\n"},
      {"line breaks in a field name, a label and an output", R"({"g":[{"a\nb":{"c":1},"x\ry":2}]})",
       "[SCHEMA:g]\nID:int|a%0Ab:@a%0Ab.ID|x%0Dy:int\n\n[DATA]\n1|1|2\n\n"
       "[SCHEMA:a%0Ab]\nID:int|c:int\n\n[DATA]\n1|1\n\n"},
      {"a line break in a result's output", R"({"result":{"data":[{"I\nD":1}]}})",
       "[RESULT]\n[I%0AD:int]\n1\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n"},
      {"'[' and ']' in a label, not in a field name", R"({"g":[{"x[0]":{"v":1},"y]":2}]})",
       "[SCHEMA:g]\nID:int|x[0]:@x%5B0%5D.ID|y]:int\n\n[DATA]\n1|1|2\n\n"
       "[SCHEMA:x%5B0%5D]\nID:int|v:int\n\n[DATA]\n1|1\n\n"},
      {"'@' at the start of a label and a field name; the import's own link keeps its '@'",
       R"({"@context":"s","@graph":[{"@id":"x","a@b":1,"knows":{"@id":"y"}}]})",
       "[SCHEMA:%40graph_parent]\nID:int|%40context:str\n\n[DATA]\n1|s\n\n"
       "[SCHEMA:%40graph]\nID:int|@%40graph_parent.ID:int|%40id:str|a@b:int|knows:@knows.ID\n\n"
       "[DATA]\n1|1|x|1|1\n\n"
       "[SCHEMA:knows]\nID:int|%40id:str\n\n[DATA]\n1|y\n\n"},
      {"white space at either end, ASCII or not; inside it stays",
       R"({"g":[{" a ":1,"\u00a0b":{"c":1},"c d":2," ":3}]})",
       "[SCHEMA:g]\nID:int|%20:int|%20a%20:int|c d:int|%C2%A0b:@%C2%A0b.ID\n\n[DATA]\n1|3|1|2|1\n\n"
       "[SCHEMA:%C2%A0b]\nID:int|c:int\n\n[DATA]\n1|1\n\n"},
      {"a kind value with white space at its end", R"({"apiVersion":"v1","kind":"Job\t","spec":{"n":1}})",
       "[SCHEMA:Job%09]\nID:int|n:int\n\n[DATA]\n1|1\n\n"},
      {"'%' and '.' in field names are written as they are", R"({"g":[{"100%":1,"a.b":2,"%41":3}]})",
       "[SCHEMA:g]\nID:int|%41:int|100%:int|a.b:int\n\n[DATA]\n1|3|1|2\n\n"},
      {"'[' at the start of a result's first output", R"({"result":{"data":[{"[x":1,"a":2}]}})",
       "[RESULT]\n[%5Bx:int|a:int]\n1|2\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n"},
      {"'[' at the start of a later output", R"({"result":{"data":[{"A":1,"[x":2}]}})",
       "[RESULT]\n[A:int|[x:int]\n1|2\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n"},
      {"outputs and the labels they refer to", R"({"result":{"data":[{"@y":{"z":1},"a:b":[{"w":2}]}]}})",
       "[RESULT]\n[%40y:@%40y.ID|a%3Ab:@a%3Ab.ID]\n1|1\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n"
       "[SCHEMA:%40y]\nID:int|z:int\n\n[DATA]\n1|1\n\n"
       "[SCHEMA:a%3Ab]\nID:int|w:int\n\n[DATA]\n1|2\n\n"},
  };
  expect_imports(cases, true);
}

}  // namespace
}  // namespace quorvil::testing
