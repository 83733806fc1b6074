// The JSON import: root classification, call and result documents, data
// documents and the kind/spec record. Nested extraction and record groups
// have their own files.

#include <gtest/gtest.h>

#include "import_test_support.h"

namespace quorvil::testing {
namespace {

// Passing false skips the parse-back step, so no expected text here has to survive a round trip
// through the parser. Each case still goes through import_text, which also runs the tree oracle on
// the same JSON, so a wrong expectation shows up as a mismatch with the literal, while a
// divergence between the two imports is reported separately.
void run_cases(const std::vector<ImportCase>& cases) { expect_imports(cases, false); }

// An empty expected text means a successful import of zero messages, not an error: import_text
// fails the case if the JSON does not read or the import returns an error.
TEST(Import, DocumentsWithNothingToImportGiveNoMessages) {
  // The string case holds JSON text that would give a record group if it were read a second time,
  // which pins that string contents stay plain text. The last two cases pin that apiVersion and
  // kind must both be present: either one alone, even beside an object spec, imports nothing.
  run_cases({
      {"number", "42", ""},
      {"array", "[]", ""},
      {"array of objects", R"([{"a":1}])", ""},
      {"string", R"("{\"g\":[{\"a\":1}]}")", ""},
      {"null", "null", ""},
      {"boolean", "true", ""},
      {"empty object", "{}", ""},
      {"object without arrays of objects", R"({"user":{"name":"x","age":3}})", ""},
      {"only scalars", R"({"a":1,"b":"x"})", ""},
      {"apiVersion without kind", R"({"apiVersion":"v1","spec":{"a":1}})", ""},
      {"kind without apiVersion", R"({"kind":"Pod","spec":{"a":1}})", ""},
  });
}

// A call always yields one message: the function name in brackets, or Unknown when it is absent or
// no string, then one key:value line per argument. The message ends with its own line feed and
// messages_text adds another, hence the blank line closing each expectation.
TEST(Import, CallDocuments) {
  // In the misread-keys case only the bytes that would confuse the grammar are escaped: the outer
  // space and tab of " t\t" become %20 and %09, the opening bracket of "[k]" becomes %5B while its
  // closing one stays, and the colon in "a:b" becomes %3A. Argument values are not escaped that
  // way, as a"b\c shows.
  run_cases({
      {"arguments in key order, non-strings as JSON text",
       R"({"call":{"function":"get_weather","arguments":{"units":null,"days":3,"city":"Oslo"}}})",
       "[CALL]\n[get_weather]\ncity:Oslo\ndays:3\nunits:null\n\n"},
      {"arguments that are arrays and objects, strings unescaped",
       R"({"call":{"function":"f","arguments":{"q":{"b":1,"a":[true,"x"]},"s":"a\"b\\c","r":-2.5,"e":1e16}}})",
       "[CALL]\n[f]\ne:1e+16\nq:{\"a\":[true,\"x\"],\"b\":1}\nr:-2.5\ns:a\"b\\c\n\n"},
      // Keys keep what the call grammar would misread as percent bytes.
      {"argument keys the grammar would misread",
       R"({"call":{"function":"f","arguments":{"[k]":"v","a:b":"x"," t\t":"y","z":"w"}}})",
       "[CALL]\n[f]\n%20t%09:y\n%5Bk]:v\na%3Ab:x\nz:w\n\n"},
      {"arguments given as an array", R"({"call":{"arguments":[1,2]}})", "[CALL]\n[Unknown]\n\n"},
      {"function kept when arguments is an array", R"({"call":{"function":"f","arguments":["x"]}})",
       "[CALL]\n[f]\n\n"},
      {"call is null", R"({"call":null})", "[CALL]\n[Unknown]\n\n"},
      {"function is not a string", R"({"call":{"function":7,"arguments":{}}})",
       "[CALL]\n[Unknown]\n\n"},
      {"call is a string", R"({"call":"get"})", "[CALL]\n[Unknown]\n\n"},
      {"call wins over result and data",
       R"({"result":{"status":"ERROR"},"call":{"function":"f"},"items":[{"a":1}]})",
       "[CALL]\n[f]\n\n"},
  });
}

// The status is ERROR only when it is a string equal to "error" in any letter case, with no
// trimming and no prefix match. Anything else, including a missing status or a result that is no
// object, counts as SUCCESS.
TEST(Import, ResultStatusAndError) {
  // Nothing follows the error header here because no error string was given. An empty error string
  // adds a line of its own, so its text ends in three line feeds instead of two; that one byte is
  // all that separates "absent" from "present but empty".
  const char* success_empty = "[RESULT]\n[]\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n";
  const char* error_empty = "[RESULT]\n[]\n[STATUS:str]\nERROR\n[ERROR:str]\n\n";
  // A member of the wrong type is treated as if it were absent: the numeric error 5 leaves no
  // message line, and an object under data gives no rows.
  run_cases({
      {"lower-case error is a failure", R"({"result":{"status":"error"}})", error_empty},
      {"mixed-case error is a failure", R"({"result":{"status":"eRRoR"}})", error_empty},
      {"ERRORS is success", R"({"result":{"status":"ERRORS"}})", success_empty},
      {"failed is success", R"({"result":{"status":"failed"}})", success_empty},
      {"SUCCESS", R"({"result":{"status":"SUCCESS"}})", success_empty},
      {"status not a string", R"({"result":{"status":1,"error":5}})", success_empty},
      {"ERROR with padding is success", R"({"result":{"status":"ERROR "}})", success_empty},
      {"result not an object", R"({"result":[{"status":"ERROR"}]})", success_empty},
      {"result null", R"({"result":null})", success_empty},
      {"ERROR with message and empty data",
       R"({"result":{"status":"ERROR","error":"timeout","data":[]}})",
       "[RESULT]\n[]\n[STATUS:str]\nERROR\n[ERROR:str]\ntimeout\n\n"},
      {"empty error message is present", R"({"result":{"error":""}})",
       "[RESULT]\n[]\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n\n"},
      {"data not an array", R"({"result":{"data":{"a":1}}})", success_empty},
  });
}

// Every element of data keeps its row, even one that is no object, which leaves an empty line. In
// a row of an object, "_" marks a missing member and "null" an explicit JSON null. Records pulled
// out of nested values follow the result as schema messages of their own.
TEST(Import, ResultRecords) {
  // IDs count per label across the whole document. In the tags case the first row's objects take
  // IDs 1 and 2, the number 3 between them takes none, and the second row's object takes ID 3; the
  // cells therefore read 1 and 3. Column order has two stages: the first object element's keys
  // sorted, then the newcomers, so {"b"} followed by {"c","b","a"} gives b, a, c.
  run_cases({
      {"columns from the object elements; missing members empty; non-objects no cells",
       R"({"result":{"data":[{"b":1.5,"a":"x"},{"a":"y"},7]}})",
       "[RESULT]\n[a:str|b:float]\nx|1.5\ny|_\n\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n"},
      {"columns in byte order of keys", R"({"result":{"data":[{"b":1,"B":2,"a":3}]}})",
       "[RESULT]\n[B:int|a:int|b:int]\n2|3|1\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n"},
      {"a member first met in a later element is a column after the first element's",
       R"({"result":{"data":[{"b":1},{"c":[{"n":1}],"b":2,"a":{"v":1}}]}})",
       "[RESULT]\n[b:int|a:@a.ID|c:@c.ID]\n1|_|_\n2|1|1\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n"
       "[SCHEMA:a]\nID:int|v:int\n\n[DATA]\n1|1\n\n"
       "[SCHEMA:c]\nID:int|n:int\n\n[DATA]\n1|1\n\n"},
      {"a column's type comes from its first value that is not null",
       R"({"result":{"data":[{"o":null,"n":null},{"o":null},{"o":{"v":1},"n":null}]}})",
       "[RESULT]\n[n:str|o:@o.ID]\nnull|null\n_|null\nnull|1\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n"
       "[SCHEMA:o]\nID:int|v:int\n\n[DATA]\n1|1\n\n"},
      // The empty array opens the line: a literal, so that it is no header.
      {"column types: int, float, str for bool, null and plain arrays",
       R"({"result":{"data":[{"i":-7,"u":18446744073709551615,"f":2.0,"t":true,"n":null,"e":[],"p":[1,"x"]}]}})",
       "[RESULT]\n[e:str|f:float|i:int|n:str|p:str|t:str|u:int]\n"
       "\"[]\"|2.0|-7|null|[1,\"x\"]|true|18446744073709551615\n"
       "[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n"},
      {"nested object becomes a record of its own",
       R"({"result":{"data":[{"owner":{"name":"Ann"}}]}})",
       "[RESULT]\n[owner:@owner.ID]\n1\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n"
       "[SCHEMA:owner]\nID:int|name:str\n\n[DATA]\n1|Ann\n\n"},
      {"array of objects: every object element, no parent link, cell is the first ID",
       R"({"result":{"data":[{"tags":[{"n":"a"},3,{"n":"b"}],"x":null},{"tags":[{"n":"c"}]}]}})",
       "[RESULT]\n[tags:@tags.ID|x:str]\n1|null\n3|_\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n"
       "[SCHEMA:tags]\nID:int|n:str\n\n[DATA]\n1|a\n2|b\n3|c\n\n"},
      {"a later element's array of objects under a str column is still extracted",
       R"({"result":{"data":[{"t":"x"},{"t":[{"n":1}]}]}})",
       "[RESULT]\n[t:str]\nx\n1\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n"
       "[SCHEMA:t]\nID:int|n:int\n\n[DATA]\n1|1\n\n"},
      {"status and error next to data",
       R"({"result":{"status":"ERROR","error":"partial","data":[{"a":1}]}})",
       "[RESULT]\n[a:int]\n1\n[STATUS:str]\nERROR\n[ERROR:str]\npartial\n\n"},
      // Our choice: a first element that is no object adds no columns; the
      // object elements give them all.
      {"first element not an object", R"({"result":{"data":[7,{"a":1}]}})",
       "[RESULT]\n[a:int]\n\n1\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n"},
      {"first element an empty object", R"({"result":{"data":[{},{"a":1}]}})",
       "[RESULT]\n[a:int]\n_\n1\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n"},
      {"no object element", R"({"result":{"data":[7,[1]]}})",
       "[RESULT]\n[]\n\n\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n"},
  });
}

// Two choices are made independently: the label is kind if it is a string, otherwise root; the
// fields come from spec if it is an object, otherwise from the whole root, apiVersion and kind
// included.
TEST(Import, KindAndSpecRecord) {
  // In the List case the group pass gives the item ID 1 with a link to items_parent 1. The
  // whole-root pass then stores it again as ID 2, linked to List 1, so each row leaves the other
  // parent's column as "_" and the List row's items cell holds 2.
  run_cases({
      {"kind names the record of spec",
       R"({"apiVersion":"batch","kind":"Job","spec":{"retries":3}})",
       "[SCHEMA:Job]\nID:int|retries:int\n\n[DATA]\n1|3\n\n"},
      {"kind not a string, no spec: label root, the whole root",
       R"({"apiVersion":"batch","kind":5})",
       "[SCHEMA:root]\nID:int|apiVersion:str|kind:int\n\n[DATA]\n1|batch|5\n\n"},
      {"spec not an object: the whole root", R"({"apiVersion":"v1","kind":"Pod","spec":"x"})",
       "[SCHEMA:Pod]\nID:int|apiVersion:str|kind:str|spec:str\n\n[DATA]\n1|v1|Pod|x\n\n"},
      {"apiVersion and kind of any value", R"({"apiVersion":null,"kind":null})",
       "[SCHEMA:root]\nID:int|apiVersion:str|kind:str\n\n[DATA]\n1|null|null\n\n"},
      // The groups come first; the record of the whole root then extracts
      // the same array once more, under the group's label.
      {"after the record groups", R"({"apiVersion":"v1","kind":"List","items":[{"name":"a"}]})",
       "[SCHEMA:items_parent]\nID:int|apiVersion:str|kind:str\n\n[DATA]\n1|v1|List\n\n"
       "[SCHEMA:items]\nID:int|@items_parent.ID:int|name:str|@List.ID:int\n\n[DATA]\n1|1|a|_\n"
       "2|_|a|1\n\n"
       "[SCHEMA:List]\nID:int|apiVersion:str|items:@items.ID|kind:str\n\n[DATA]\n1|v1|2|List\n\n"},
      {"not for result documents", R"({"apiVersion":"v1","kind":"K","result":{}})",
       "[RESULT]\n[]\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n"},
  });
}

// Guards against ID counters or labels surviving from one import to the next.
TEST(Import, SameDocumentSameOutputAndIdsRestartPerCall) {
  const char* doc = R"({"g":[{"a":1},{"a":2}],"x":"y"})";
  std::string first = import_text(doc);
  // The scalar x sits beside the array g, so it lands in g_parent, and both g rows point to that
  // single parent through ID 1.
  EXPECT_EQ(first,
            "[SCHEMA:g_parent]\nID:int|x:str\n\n[DATA]\n1|y\n\n"
            "[SCHEMA:g]\nID:int|@g_parent.ID:int|a:int\n\n[DATA]\n1|1|1\n2|1|2\n\n");
  // If the counters carried over, this second run would number the g rows 3 and 4 instead of 1 and
  // 2.
  EXPECT_EQ(import_text(doc), first);
}

}  // namespace
}  // namespace quorvil::testing
