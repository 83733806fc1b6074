// Records of one label with different members: the label's schema grows by
// every field a later record carries, and each cell lands under the field of
// its name, so the text always parses back.

#include <gtest/gtest.h>

#include "import_test_support.h"

namespace quorvil::testing {
namespace {

// A label's first record sets its fields in name order; fields that later records bring go after
// them, so columns already written keep their place. Earlier rows are filled with _ for the new
// columns, and a later record lacking a field gets _ too. That differs from null, which marks a
// member that was present with a null value: 3|s|_|null has no y but a null z.
TEST(ImportFit, EveryRecordFitsItsLabelsSchema) {
  // In the null case, b becomes str at the second record's "x" and keeps that type when the third
  // brings 2; a waits for the third record's object and becomes a reference, and the two nulls
  // before it stay null. In the repeated-name case, "a:b" and "a%3Ab" are both written a%3Ab.
  // Members are taken in the order of their raw keys, where % sorts before the colon, so "y" fills
  // the first of the two columns and "x" the second, giving 2|2|2|y|x.
  const ImportCase cases[] = {
      {"extra scalar", R"({"g":[{"o":{"a":1}},{"o":{"a":2,"b":"x"}}]})",
       "[SCHEMA:g]\nID:int|o:@o.ID\n\n[DATA]\n1|1\n2|2\n\n"
       "[SCHEMA:o]\nID:int|a:int|b:str\n\n[DATA]\n1|1|_\n2|2|x\n\n"},
      {"extra object", R"({"g":[{"o":{"a":1}},{"o":{"a":2,"p":{"q":3}}}]})",
       "[SCHEMA:g]\nID:int|o:@o.ID\n\n[DATA]\n1|1\n2|2\n\n"
       "[SCHEMA:o]\nID:int|a:int|p:@p.ID\n\n[DATA]\n1|1|_\n2|2|1\n\n"
       "[SCHEMA:p]\nID:int|q:int\n\n[DATA]\n1|3\n\n"},
      {"extra object-array", R"({"g":[{"o":{"a":1}},{"o":{"a":2,"l":[{"n":5}]}}]})",
       "[SCHEMA:g]\nID:int|o:@o.ID\n\n[DATA]\n1|1\n2|2\n\n"
       "[SCHEMA:o]\nID:int|a:int|l:@l.ID\n\n[DATA]\n1|1|_\n2|2|1\n\n"
       "[SCHEMA:l]\nID:int|@o.ID:int|n:int\n\n[DATA]\n1|2|5\n\n"},
      {"a missing member", R"({"g":[{"o":{"a":1,"b":2}},{"o":{"b":3}}]})",
       "[SCHEMA:g]\nID:int|o:@o.ID\n\n[DATA]\n1|1\n2|2\n\n"
       "[SCHEMA:o]\nID:int|a:int|b:int\n\n[DATA]\n1|1|2\n2|_|3\n\n"},
      {"same count, other names", R"({"g":[{"o":{"a":1,"b":2}},{"o":{"c":3,"d":4}}]})",
       "[SCHEMA:g]\nID:int|o:@o.ID\n\n[DATA]\n1|1\n2|2\n\n"
       "[SCHEMA:o]\nID:int|a:int|b:int|c:int|d:int\n\n[DATA]\n1|1|2|_|_\n2|_|_|3|4\n\n"},
      {"a field keeps the type it was first met with", R"({"g":[{"o":{"a":1}},{"o":{"a":"x"}}]})",
       "[SCHEMA:g]\nID:int|o:@o.ID\n\n[DATA]\n1|1\n2|2\n\n"
       "[SCHEMA:o]\nID:int|a:int\n\n[DATA]\n1|1\n2|x\n\n"},
      {"a field met only as null takes the type of its first other value",
       R"({"g":[{"o":{"a":null,"b":null}},{"o":{"a":null,"b":"x"}},{"o":{"a":{"v":1},"b":2}}]})",
       "[SCHEMA:g]\nID:int|o:@o.ID\n\n[DATA]\n1|1\n2|2\n3|3\n\n"
       "[SCHEMA:o]\nID:int|a:@a.ID|b:str\n\n[DATA]\n1|null|null\n2|null|x\n3|1|2\n\n"
       "[SCHEMA:a]\nID:int|v:int\n\n[DATA]\n1|1\n\n"},
      {"a group's null field, typed by a later record of its label",
       R"({"a":[{"x":null,"y":1}],"b":[{"a":{"y":2,"x":3}}],"c":{"a":[{"x":"s","z":null}]}})",
       "[SCHEMA:a]\nID:int|x:int|y:int|z:str\n\n[DATA]\n1|null|1|_\n2|3|2|_\n3|s|_|null\n\n"
       "[SCHEMA:b]\nID:int|a:@a.ID\n\n[DATA]\n1|2\n\n"},
      {"first nested, later with a parent link", R"({"g":[{"i":{"n":1},"j":{"i":[{"n":2}]}}]})",
       "[SCHEMA:g]\nID:int|i:@i.ID|j:@j.ID\n\n[DATA]\n1|1|1\n\n"
       "[SCHEMA:i]\nID:int|n:int|@j.ID:int\n\n[DATA]\n1|1|_\n2|2|1\n\n"
       "[SCHEMA:j]\nID:int|i:@i.ID\n\n[DATA]\n1|2\n\n"},
      {"registered by a group, later nested with more members",
       R"({"a":[{"x":1}],"b":[{"a":{"x":2,"y":3}}]})",
       "[SCHEMA:a]\nID:int|x:int|y:int\n\n[DATA]\n1|1|_\n2|2|3\n\n"
       "[SCHEMA:b]\nID:int|a:@a.ID\n\n[DATA]\n1|2\n\n"},
      {"registered by a group, later group with other members",
       R"({"a":[{"x":1}],"b":{"a":[{"y":"q"},{"x":5,"y":"r"}]}})",
       "[SCHEMA:a]\nID:int|x:int|y:str\n\n[DATA]\n1|1|_\n2|_|q\n3|5|r\n\n"},
      {"a member named like the parent link field is a field of its own",
       R"({"o":[{"l":[{"n":1}]},{"l":[{"@o.ID":"own","n":2}]}]})",
       "[SCHEMA:o]\nID:int|l:@l.ID\n\n[DATA]\n1|1\n2|2\n\n"
       "[SCHEMA:l]\nID:int|@o.ID:int|n:int|%40o.ID:str\n\n[DATA]\n1|1|1|_\n2|2|2|own\n\n"},
      {"a repeated name: the k-th occurrence matches the k-th field",
       R"({"o":[{"l":[{"n":1}]},{"l":[{"a:b":"x","a%3Ab":"y","n":2}]}]})",
       "[SCHEMA:o]\nID:int|l:@l.ID\n\n[DATA]\n1|1\n2|2\n\n"
       "[SCHEMA:l]\nID:int|@o.ID:int|n:int|a%3Ab:str|a%3Ab:str\n\n[DATA]\n1|1|1|_|_\n2|2|2|y|x\n\n"},
  };
  expect_imports(cases, true);
}

// Records whose fields match the schema field by field keep the output of
// every record carrying exactly the registered fields.
TEST(ImportFit, RecordsOfOneShapeAreUnchanged) {
  // Both records carry a and b, so no cell needs _. IDs count per label: g and o each run 1, 2,
  // and each g row points at the o record made from its own member.
  EXPECT_EQ(import_text(R"({"g":[{"o":{"a":1,"b":2}},{"o":{"a":3,"b":4}}]})"),
            "[SCHEMA:g]\nID:int|o:@o.ID\n\n[DATA]\n1|1\n2|2\n\n"
            "[SCHEMA:o]\nID:int|a:int|b:int\n\n[DATA]\n1|1|2\n2|3|4\n\n");
}

}  // namespace
}  // namespace quorvil::testing
