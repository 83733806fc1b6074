// Nested data extraction: one object to one record, nested objects and
// arrays of objects to records of their own, linked by IDs.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "import_test_support.h"
#include "json_codec/writer.h"
#include "json_tree/writer.h"

namespace quorvil::testing {
namespace {

struct Case {
  const char* name;
  const char* label;
  const char* object;
  const char* text;
};

TEST(ExtractNestedData, Rules) {
  const Case cases[] = {
      {"own ID member ignored", "Person", R"({"ID":99,"name":"Ann"})",
       "[SCHEMA:Person]\nID:int|name:str\n\n[DATA]\n1|Ann\n\n"},
      {"nested objects: innermost label first, each record (1, 1)", "X", R"({"a":{"b":{"c":1}}})",
       "[SCHEMA:b]\nID:int|c:int\n\n[DATA]\n1|1\n\n"
       "[SCHEMA:a]\nID:int|b:@b.ID\n\n[DATA]\n1|1\n\n"
       "[SCHEMA:X]\nID:int|a:@a.ID\n\n[DATA]\n1|1\n\n"},
      {"array of objects: children after the parent, linked back; non-objects skipped", "Order",
       R"({"items":[{"n":1},7,{"n":2}]})",
       "[SCHEMA:Order]\nID:int|items:@items.ID\n\n[DATA]\n1|1\n\n"
       "[SCHEMA:items]\nID:int|@Order.ID:int|n:int\n\n[DATA]\n1|1|1\n2|1|2\n\n"},
      {"scalars and arrays that hold no objects first", "L",
       R"({"e":[],"m":["s",{"a":1}],"n":[1,2],"t":true,"z":null,"f":false})",
       "[SCHEMA:L]\nID:int|e:str|f:str|m:str|n:str|t:str|z:str\n\n"
       "[DATA]\n1|[]|false|[\"s\",{\"a\":1}]|[1,2]|true|null\n\n"},
      {"numbers keep their JSON text", "N",
       R"({"a":-7,"b":18446744073709551615,"c":2.5,"d":1e300,"e":1.0,"f":-0.0,"g":0.000001})",
       "[SCHEMA:N]\nID:int|a:int|b:int|c:float|d:float|e:float|f:float|g:float\n\n"
       "[DATA]\n1|-7|18446744073709551615|2.5|1e+300|1.0|-0.0|1e-6\n\n"},
      // Strings as they are, unless the parser would misread them.
      {"strings as they are or as literals", "S", R"({"a":"x|y","b":"","c":"line\nbreak","d":"\"q\""})",
       "[SCHEMA:S]\nID:int|a:str|b:str|c:str|d:str\n\n[DATA]\n1|\"x\\u007cy\"|_|\"line\\nbreak\"|\"q\"\n\n"},
      {"empty object", "E", "{}", "[SCHEMA:E]\nID:int\n\n[DATA]\n1\n\n"},
      {"a later record extends its label's schema", "T",
       R"({"a":[{"a":1,"b":2},{"a":3,"b":4,"c":5}]})",
       "[SCHEMA:T]\nID:int|a:@a.ID\n\n[DATA]\n1|1\n\n"
       "[SCHEMA:a]\nID:int|@T.ID:int|a:int|b:int|c:int\n\n[DATA]\n1|1|1|2|_\n2|1|3|4|5\n\n"},
      {"a member named like the parent link field is a field of its own", "Order",
       R"({"items":[{"@Order.ID":"x","n":1}]})",
       "[SCHEMA:Order]\nID:int|items:@items.ID\n\n[DATA]\n1|1\n\n"
       "[SCHEMA:items]\nID:int|@Order.ID:int|%40Order.ID:str|n:int\n\n[DATA]\n1|1|x|1\n\n"},
      {"member named like the label: the inner record registers first", "node",
       R"({"node":{"v":1},"w":2})",
       "[SCHEMA:node]\nID:int|v:int|node:@node.ID|w:int\n\n[DATA]\n2|1|_|_\n1|_|2|2\n\n"},
      {"counters are per label and shared", "Root",
       R"({"o":[{"items":[{"n":1},{"n":2}]},{"items":[{"n":3},{"n":4}]}]})",
       "[SCHEMA:Root]\nID:int|o:@o.ID\n\n[DATA]\n1|1\n\n"
       "[SCHEMA:o]\nID:int|@Root.ID:int|items:@items.ID\n\n[DATA]\n1|1|1\n2|1|3\n\n"
       "[SCHEMA:items]\nID:int|@o.ID:int|n:int\n\n[DATA]\n1|1|1\n2|1|2\n3|2|3\n4|2|4\n\n"},
      {"odd keys: what the grammar would misread is escaped", "K", R"({"":1,"a|b":2,"a:b":3,"@x.ID":4,"ID":5})",
       "[SCHEMA:K]\nID:int|:int|%40x.ID:int|a%3Ab:int|a%7Cb:int\n\n[DATA]\n1|1|4|3|2\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(extract_text(c.label, c.object), c.text);
  }
}

TEST(ExtractNestedData, ParentLinkAndOrderOfLabels) {
  // Labels of nested objects come before the record's own label, those of
  // arrays of objects after it; a child's parent ID text is used unchanged.
  json::oracle::ParentLink parent{"Batch", "b-7"};
  EXPECT_EQ(extract_text("job", R"({"steps":[{"s":1}],"env":{"k":"v"},"name":"x"})", &parent),
            "[SCHEMA:env]\nID:int|k:str\n\n[DATA]\n1|v\n\n"
            "[SCHEMA:job]\nID:int|@Batch.ID:int|env:@env.ID|name:str|steps:@steps.ID\n\n"
            "[DATA]\n1|b-7|1|x|1\n\n"
            "[SCHEMA:steps]\nID:int|@job.ID:int|s:int\n\n[DATA]\n1|1|1\n\n");
  EXPECT_EQ(extract_text("e", "{}", &parent),
            "[SCHEMA:e]\nID:int|@Batch.ID:int\n\n[DATA]\n1|b-7\n\n");
}

TEST(ExtractNestedData, ReturnsTheRecordIdText) {
  json::oracle::ImportRegistry registry;
  json::Value object = read_document(R"({"a":{"v":1}})");
  EXPECT_EQ(json::oracle::extract_nested_data("x", object.as_object(), registry), "1");
  EXPECT_EQ(json::oracle::extract_nested_data("x", object.as_object(), registry), "2");
  // "a" made 1 and 2 inside the x records; this record is 3, its nested one 4.
  EXPECT_EQ(json::oracle::extract_nested_data("a", object.as_object(), registry), "3");
}

// Reference cells hold the ID of the record made from the member's value even
// when records of the same label are made between allocating and storing:
// JSON Schema documents nest "properties" in "properties" all the time.
TEST(ExtractNestedData, ReferencesPointAtTheirOwnRecordWhenLabelsRepeatInside) {
  EXPECT_EQ(extract_text("X", R"({"a":{"a":{"v":1}}})"),
            "[SCHEMA:a]\nID:int|v:int|a:@a.ID\n\n[DATA]\n2|1|_\n1|_|2\n\n"
            "[SCHEMA:X]\nID:int|a:@a.ID\n\n[DATA]\n1|1\n\n");
  // The array's first element is extracted after the member b made an "a"
  // record of its own, so it gets ID 2, and the cell says so.
  EXPECT_EQ(extract_text("L", R"({"a":[{"n":1}],"b":{"a":{"v":2}}})"),
            "[SCHEMA:a]\nID:int|v:int|@L.ID:int|n:int\n\n[DATA]\n1|2|_|_\n2|_|1|1\n\n"
            "[SCHEMA:b]\nID:int|a:@a.ID\n\n[DATA]\n1|1\n\n"
            "[SCHEMA:L]\nID:int|a:@a.ID|b:@b.ID\n\n[DATA]\n1|2|1\n\n");
  // Two arrays: the children of the first make records of the second's label.
  EXPECT_EQ(extract_text("R", R"({"a":[{"b":[{"k":1}]}],"b":[{"k":2}]})"),
            "[SCHEMA:R]\nID:int|a:@a.ID|b:@b.ID\n\n[DATA]\n1|1|2\n\n"
            "[SCHEMA:a]\nID:int|@R.ID:int|b:@b.ID\n\n[DATA]\n1|1|1\n\n"
            "[SCHEMA:b]\nID:int|@a.ID:int|k:int|@R.ID:int\n\n[DATA]\n1|1|1|_\n2|_|2|1\n\n");
}

TEST(ExtractNestedData, CounterGoesPast32Bits) {
  json::oracle::ImportRegistry registry;
  registry.at("x").next_id = INT32_MAX;
  json::Value object = read_document("{}");
  EXPECT_EQ(json::oracle::extract_nested_data("x", object.as_object(), registry), "2147483647");
  EXPECT_EQ(json::oracle::extract_nested_data("x", object.as_object(), registry), "2147483648");
}

// A tree `levels` objects deep, each holding the next under "a"; the last
// holds v = 1.
json::Value chain(int levels) {
  json::Value value(json::Object{json::Member{"v", json::Value(std::int64_t{1})}});
  for (int i = 1; i < levels; ++i) {
    json::Object object;
    object.push_back(json::Member{"a", std::move(value)});
    value = json::Value(std::move(object));
  }
  return value;
}

std::size_t rows_of(const std::vector<ast::AgentMessage>& messages, std::string_view label) {
  for (const auto& message : messages) {
    if (auto* data = std::get_if<ast::DataBlock>(&message); data && data->schema_label == label) {
      return data->records.size();
    }
  }
  return 0;
}

TEST(ExtractNestedData, DepthBoundKeepsDeeperObjectsAsText) {
  // 1 top record plus kMaxExtractDepth - 1 nested ones; what lies below is the
  // JSON text of the object that was not extracted.
  const int levels = 1000;
  json::Value tree = chain(levels);
  json::oracle::ImportRegistry registry;
  json::oracle::extract_nested_data("top", tree.as_object(), registry);
  std::vector<ast::AgentMessage> messages;
  registry.emit(messages);
  ASSERT_EQ(rows_of(messages, "top"), 1u);
  ASSERT_EQ(rows_of(messages, "a"), static_cast<std::size_t>(json::oracle::kMaxExtractDepth - 1));

  // The deepest extracted record registered "a" first: its member is a Str.
  const auto& schema = std::get<ast::SchemaBlock>(messages[0]);
  EXPECT_EQ(schema.label, "a");
  ASSERT_EQ(schema.fields.size(), 2u);
  EXPECT_EQ(schema.fields[1].field_type, ast::DslType::of(ast::TypeKind::Str));

  const json::Value* rest = &tree;
  for (int i = 0; i < json::oracle::kMaxExtractDepth; ++i) rest = json::find(rest->as_object(), "a");
  const auto& data = std::get<ast::DataBlock>(messages[1]);
  EXPECT_EQ(data.records.front()[1], json::to_text(*rest));
}

TEST(ExtractNestedData, DepthBoundIsBeyondWhatJsonTextCanHold) {
  // 127 levels, the reader's limit: every object is extracted.
  std::string text = R"({"apiVersion":1,"kind":"K",)";
  for (int i = 0; i < 126; ++i) text += R"("a":{)";
  for (int i = 0; i < 126; ++i) text += "}";
  text += "}";
  auto messages = import_messages(read_document(text));
  EXPECT_EQ(rows_of(messages, "a"), 126u);
  EXPECT_EQ(rows_of(messages, "K"), 1u);
  for (const auto& message : messages) {
    if (auto* data = std::get_if<ast::DataBlock>(&message)) {
      for (const auto& row : data->records) {
        for (const auto& cell : row) EXPECT_EQ(cell.find('{'), std::string::npos);
      }
    }
  }
}

}  // namespace
}  // namespace quorvil::testing
