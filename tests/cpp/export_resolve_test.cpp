// Record resolution: references and child records nested into the document,
// and the limits that make every input end (cycles, depth, total work).

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "export_test_support.h"
#include "json/export_resolve.h"
#include "json_tree/reader.h"

namespace quorvil::json {
namespace {

using exporting::kMaxRecordDepth;
using testing::data_message;
using testing::document_of;
using testing::schema_message;

// Pairs input text with the exact JSON that document_of must give for it, compared as whole
// strings, so key order, number form and absent keys all count. Small documents are checked
// through tables of these cases. Long chains, heavy fan-in and large tables are built in loops
// instead, and their tests walk the resulting Value tree, bound the size of the written text or
// compare it with a string built separately. Labels that a schema refers to or marks as children
// do not appear at top level, so many inputs add a Root label or a result row just to reach them.
struct TextCase {
  const char* name;
  const char* text;
  const char* document;
};

// The second Order cell is the link to Customer: orders 10 and 12 carry 1 and go under Ann, order
// 11 carries 2 and goes under Bo. No order carries 3, so Cy shows what a parent without children
// looks like.
const char* const kCustomersAndOrders =
    "[SCHEMA:Customer]\nID:int|name:str\n[DATA]\n1|Ann\n2|Bo\n3|Cy\n\n"
    "[SCHEMA:Order]\nID:int|@Customer.ID:int|item:str\n[DATA]\n10|1|pen\n11|2|ink\n12|1|cap\n";

TEST(ExportResolve, References) {
  // A reference looks for its cell among the first cells of the target label, whatever field it
  // names, so @Customer.name with cell 7 still finds the record whose ID is 7. Matching is on
  // text: 07 does not find 7 and stays in the output as the string "07". In the last case the
  // field typed @Customer.ID hides Customer from the top level and the link hides Order, so a
  // result row is needed to bring both into the document.
  const TextCase cases[] = {
      {"the referenced record replaces the cell",
       "[SCHEMA:Order]\nID:int|customer:@Customer.ID|total:float\n[DATA]\n1|7|9.5\n\n"
       "[SCHEMA:Customer]\nID:int|name:str\n[DATA]\n7|Ann\n",
       R"({"Order":[{"ID":1,"customer":{"ID":7,"name":"Ann"},"total":9.5}]})"},
      {"no record with that first cell keeps the cell",
       "[SCHEMA:Order]\nID:int|customer:@Customer.ID\n[DATA]\n1|8\n\n"
       "[SCHEMA:Customer]\nID:int|name:str\n[DATA]\n7|Ann\n",
       R"({"Order":[{"ID":1,"customer":8}]})"},
      {"cells compare as text",
       "[SCHEMA:Order]\nc:@Customer.ID\n[DATA]\n07\n\n[SCHEMA:Customer]\nID:int\n[DATA]\n7\n",
       R"({"Order":[{"c":"07"}]})"},
      {"the first record with the cell wins; the field after the full stop is not consulted",
       "[SCHEMA:Order]\nc:@Customer.name\n[DATA]\n7\n\n"
       "[SCHEMA:Customer]\nID:int|name:str\n[DATA]\n7|Ann\n7|Bo\n",
       R"({"Order":[{"c":{"ID":7,"name":"Ann"}}]})"},
      {"a referenced label without data keeps the cell",
       "[SCHEMA:Customer]\nID:int\n[SCHEMA:Order]\nc:@Customer.ID\n[DATA]\n7\n",
       R"({"Order":[{"c":7}]})"},
      {"the record is written in full at every place",
       "[SCHEMA:Pair]\na:@P.ID|b:@P.ID\n[DATA]\n1|1\n\n[SCHEMA:P]\nID:int|v:str\n[DATA]\n1|x\n",
       R"({"Pair":[{"a":{"ID":1,"v":"x"},"b":{"ID":1,"v":"x"}}]})"},
      {"references resolve recursively",
       "[SCHEMA:A]\nb:@B.ID\n[DATA]\n1\n\n[SCHEMA:B]\nID:int|c:@C.ID\n[DATA]\n1|x\n\n"
       "[SCHEMA:C]\nID:str|v:float\n[DATA]\nx|2\n",
       R"({"A":[{"b":{"ID":1,"c":{"ID":"x","v":2.0}}}]})"},
      {"a parent link field is written as its cell even when typed as a reference",
       "[SCHEMA:Order]\nID:int|@Customer.ID:@Customer.ID\n[DATA]\n10|1\n\n"
       "[SCHEMA:Customer]\nID:int\n[DATA]\n1\n\n[RESULT]\n[c:@Customer.ID]\n1\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n",
       R"({"result":{"data":[{"c":{"ID":1,"Order":[{"@Customer.ID":1,"ID":10}]}}],"error":null,"status":"SUCCESS"}})"},
  };
  // The case name is streamed into the failure message because every case fails on this same line.
  for (const auto& c : cases) EXPECT_EQ(document_of(c.text), c.document) << c.name;
}

// Finding a record and being able to write it are separate steps. Cell g1 matches the Ghost
// record, but without a schema there are no field names to write it with, so the result is null.
// Cell nope matches nothing and is kept. Messages are built by hand because parsed text cannot
// label data that has no schema before it.
TEST(ExportResolve, ReferenceToLabelWithoutSchemaIsNull) {
  std::vector<ast::AgentMessage> messages{
      schema_message("Order", "ID:int|c:@Ghost.ID"),
      data_message("Order", {{"1", "g1"}, {"2", "nope"}}),
      data_message("Ghost", {{"g1", "x"}}),
  };
  EXPECT_EQ(document_of(messages), R"({"Order":[{"ID":1,"c":null},{"ID":2,"c":"nope"}]})");
}

// Parent links work from the other side: a child row is placed under the parent whose first cell
// equals the row's link cell. The Link case pins down how the link column is chosen. For parent
// Item the search text is "Item.", which already occurs in @LineItem.ID, so column 0 is used and
// Item 1 gets row 1|5, not row 5|1. Replacement of a same-named field happens per record: P 1 has
// a child and loses its x, while P 2 has none and keeps y.
TEST(ExportResolve, Children) {
  const TextCase cases[] = {
      {"children nest in record order under the child label; no key without children",
       kCustomersAndOrders,
       R"({"Customer":[)"
       R"({"ID":1,"Order":[{"@Customer.ID":1,"ID":10,"item":"pen"},{"@Customer.ID":1,"ID":12,"item":"cap"}],"name":"Ann"},)"
       R"({"ID":2,"Order":[{"@Customer.ID":2,"ID":11,"item":"ink"}],"name":"Bo"},)"
       R"({"ID":3,"name":"Cy"}]})"},
      {"the link position is the first @ field containing the parent label and a full stop",
       "[SCHEMA:Item]\nID:int\n[DATA]\n1\n5\n\n[SCHEMA:LineItem]\nID:int\n[DATA]\n5\n\n"
       "[SCHEMA:Link]\n@LineItem.ID:int|@Item.ID:int\n[DATA]\n1|5\n5|1\n",
       R"({"Item":[{"ID":1,"Link":[{"@Item.ID":5,"@LineItem.ID":1}]},{"ID":5,"Link":[{"@Item.ID":1,"@LineItem.ID":5}]}],)"
       R"("LineItem":[{"ID":5,"Link":[{"@Item.ID":1,"@LineItem.ID":5}]}]})"},
      {"a child named twice for one parent gives one array",
       "[SCHEMA:P]\nID:int\n[DATA]\n1\n\n[SCHEMA:C]\n@P.a:int|@P.b:int\n[DATA]\n1|2\n2|1\n",
       R"({"P":[{"C":[{"@P.a":1,"@P.b":2}],"ID":1}]})"},
      {"children replace a field of the same name",
       "[SCHEMA:P]\nID:int|C:str\n[DATA]\n1|x\n2|y\n\n[SCHEMA:C]\n@P.ID:int\n[DATA]\n1\n",
       R"({"P":[{"C":[{"@P.ID":1}],"ID":1},{"C":"y","ID":2}]})"},
      {"a child schema without data adds nothing",
       "[SCHEMA:P]\nID:int\n[DATA]\n1\n\n[SCHEMA:C]\n@P.ID:int\n",
       R"({"P":[{"ID":1}]})"},
      {"children and references nest inside each other",
       "[SCHEMA:Customer]\nID:int\n[DATA]\n1\n\n"
       "[SCHEMA:Order]\nID:int|@Customer.ID:int|product:@Product.SKU\n[DATA]\n10|1|p1\n\n"
       "[SCHEMA:Product]\nSKU:str|price:float\n[DATA]\np1|2.5\n",
       R"({"Customer":[{"ID":1,"Order":[{"@Customer.ID":1,"ID":10,"product":{"SKU":"p1","price":2.5}}]}]})"},
  };
  for (const auto& c : cases) EXPECT_EQ(document_of(c.text), c.document) << c.name;
}

// A record with no cells is treated as having the empty string as its first cell, so the child
// whose link cell is empty goes under it. That parent still has no ID key, since there is no cell
// to write. The child row with no cells at all has no link cell and appears under neither parent,
// so a missing link differs from an empty one.
TEST(ExportResolve, RecordWithoutCellsOwnsTheEmptyKey) {
  std::vector<ast::AgentMessage> messages{
      schema_message("P", "ID:str"),
      data_message("P", {{}, {"x"}}),
      schema_message("C", "@P.ID:str|v:int"),
      data_message("C", {{"", "1"}, {"x", "2"}, {}}),
  };
  EXPECT_EQ(document_of(messages),
            R"({"P":[{"C":[{"@P.ID":"","v":1}]},{"C":[{"@P.ID":"x","v":2}],"ID":"x"}]})");
}

TEST(ExportResolve, CyclesEndAtTheRecordAlreadyOnThePath) {
  // Only records on the current path from the top are blocked, not every record written so far. In
  // the two-record case, row 1 gives 1, 2, then the bare cell 1, and row 2 starts afresh with 2,
  // 1, then the bare cell 2. The two directions end differently: a blocked reference keeps its
  // cell, while a blocked child is left out of the array. If that leaves the array empty, as for T
  // 1 with only itself as child, the key is left out too.
  const TextCase cases[] = {
      {"a record that refers to itself",
       "[SCHEMA:Root]\nn:@Node.ID\n[DATA]\n1\n\n[SCHEMA:Node]\nID:int|next:@Node.ID\n[DATA]\n1|1\n",
       R"({"Root":[{"n":{"ID":1,"next":1}}]})"},
      {"two records of one label referring to each other",
       "[SCHEMA:Root]\nn:@Node.ID\n[DATA]\n1\n2\n\n[SCHEMA:Node]\nID:int|next:@Node.ID\n[DATA]\n1|2\n2|1\n",
       R"({"Root":[{"n":{"ID":1,"next":{"ID":2,"next":1}}},{"n":{"ID":2,"next":{"ID":1,"next":2}}}]})"},
      {"A to B to A",
       "[SCHEMA:Root]\na:@A.ID\n[DATA]\n1\n\n[SCHEMA:A]\nID:int|b:@B.ID\n[DATA]\n1|1\n\n"
       "[SCHEMA:B]\nID:int|a:@A.ID\n[DATA]\n1|1\n",
       R"({"Root":[{"a":{"ID":1,"b":{"ID":1,"a":1}}}]})"},
      {"a child record referred to from below",
       "[SCHEMA:Customer]\nID:int\n[DATA]\n1\n\n[SCHEMA:Order]\nID:int|@Customer.ID:int|buyer:@Buyer.ID\n"
       "[DATA]\n10|1|1\n\n[SCHEMA:Buyer]\nID:int|c:@Order.ID\n[DATA]\n1|10\n",
       R"({"Customer":[{"ID":1,"Order":[{"@Customer.ID":1,"ID":10,"buyer":{"ID":1,"c":10}}]}]})"},
      {"a record that is its own child",
       "[SCHEMA:Root]\nt:@T.ID\n[DATA]\n1\n\n[SCHEMA:T]\nID:int|@T.ID:int\n[DATA]\n1|1\n2|1\n3|2\n",
       R"({"Root":[{"t":{"@T.ID":1,"ID":1,"T":[{"@T.ID":1,"ID":2,"T":[{"@T.ID":2,"ID":3}]}]}}]})"},
      {"a record that is only its own child gets no key",
       "[SCHEMA:Root]\nt:@T.ID\n[DATA]\n1\n\n[SCHEMA:T]\nID:int|@T.ID:int\n[DATA]\n1|1\n",
       R"({"Root":[{"t":{"@T.ID":1,"ID":1}}]})"},
      {"parent links in a cycle",
       "[SCHEMA:Root]\na:@A.ID\n[DATA]\n1\n\n[SCHEMA:A]\nID:int|@B.ID:int\n[DATA]\n1|1\n\n"
       "[SCHEMA:B]\nID:int|@A.ID:int\n[DATA]\n1|1\n",
       R"({"Root":[{"a":{"@B.ID":1,"B":[{"@A.ID":1,"ID":1}],"ID":1}}]})"},
      {"a result row reaching a cycle",
       "[SCHEMA:Node]\nID:int|next:@Node.ID\n[DATA]\n1|1\n\n"
       "[RESULT]\n[n:@Node.ID]\n1\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n",
       R"({"result":{"data":[{"n":{"ID":1,"next":1}}],"error":null,"status":"SUCCESS"}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(document_of(c.text), c.document) << c.name;
}

// Follows `key` from object to object; returns the number of steps taken and
// leaves `value` at the last value met.
std::size_t walk(const Value*& value, std::string_view key) {
  std::size_t steps = 0;
  // A reference that was not followed leaves a plain cell here, which is not an object and so ends
  // the walk. The step that reached the cell is counted.
  while (value->is_object()) {
    const Value* next = find(value->as_object(), key);
    // An object without the key also ends the walk, and the caller's pointer stays on that object.
    // The doubling chain relies on this to inspect its last record.
    if (next == nullptr) break;
    value = next;
    ++steps;
  }
  return steps;
}

TEST(ExportResolve, LongReferenceChainStopsAtTheDepthBound) {
  constexpr int kRecords = 100000;
  std::string text = "[SCHEMA:Root]\nn:@Node.ID\n[DATA]\n0\n\n[SCHEMA:Node]\nID:int|next:@Node.ID\n[DATA]\n";
  // Each record refers to the next, so following all of them would nest 100000 Node objects. The
  // data runs far past the bound, which means the bound ends the chain and not a lack of records.
  for (int i = 0; i < kRecords; ++i) text += std::to_string(i) + "|" + std::to_string(i + 1) + "\n";
  // The document is kept in a local variable because root and node point into it and must not
  // outlive it.
  Value document = to_json(testing::parse_or_fail(text));

  const Value& root = find(document.as_object(), "Root")->as_array().at(0);
  const Value* node = find(root.as_object(), "n");
  ASSERT_TRUE(node->is_object());
  // The root record is at depth 1 and Node 0 at depth 2; Node 61, at the
  // depth bound, keeps its cell 62.
  EXPECT_EQ(walk(node, "next"), std::size_t{kMaxRecordDepth - 1});
  EXPECT_EQ(*node, Value(std::uint64_t{kMaxRecordDepth - 1}));
  // The nesting stays within what the JSON reader accepts.
  EXPECT_TRUE(read(to_text(document)).ok());
}

// Here the links run upwards, from child to parent, so this covers the bound for nested children
// where the previous test covers references. At the bound there is no cell to fall back on: the
// deepest record simply has no Node key.
TEST(ExportResolve, LongChildChainStopsAtTheDepthBound) {
  constexpr int kRecords = 20000;
  std::string text = "[SCHEMA:Root]\nID:int\n[DATA]\n0\n\n[SCHEMA:Node]\nID:int|@Root.ID:int|@Node.ID:int\n[DATA]\n";
  for (int i = 1; i <= kRecords; ++i) {
    // Only node 1 links to Root 0; the others have an empty cell there and so do not hang under
    // Root directly. Rows begin 1|0|0, 2|_|1, 3|_|2. Node 1 names node 0 as its parent, which does
    // not exist, so its only place is under Root.
    text += std::to_string(i) + "|" + (i == 1 ? "0" : "_") + "|" + std::to_string(i - 1) + "\n";
  }
  Value document = to_json(testing::parse_or_fail(text));
  std::string written = to_text(document);

  // Node 1 hangs under Root (depth 2), every node under the one before.
  std::size_t depth = 1;
  const Value* record = &find(document.as_object(), "Root")->as_array().at(0);
  while (const Value* children = find(record->as_object(), "Node")) {
    // Exactly one child per level shows that the chain has not branched and that no node was
    // attached twice.
    ASSERT_EQ(children->as_array().size(), 1u);
    record = &children->as_array()[0];
    ++depth;
  }
  EXPECT_EQ(depth, kMaxRecordDepth);
  // Node k sits at depth k + 1, so the record at the bound has an ID one below it.
  EXPECT_EQ(*find(record->as_object(), "ID"), Value(std::uint64_t{kMaxRecordDepth - 1}));
  EXPECT_TRUE(read(written).ok());
}

// A result row takes depth 1 just as a top-level record does, so Node 0 is again at depth 2 and
// the chain ends at the same cell as the one under Root. Two hundred records are enough to pass
// the bound.
TEST(ExportResolve, ResultRowsCountAsTheFirstLevel) {
  std::string text = "[SCHEMA:Node]\nID:int|next:@Node.ID\n[DATA]\n";
  for (int i = 0; i < 200; ++i) text += std::to_string(i) + "|" + std::to_string(i + 1) + "\n";
  text += "\n[RESULT]\n[n:@Node.ID]\n0\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n";
  Value document = to_json(testing::parse_or_fail(text));
  const Value& row = find(find(document.as_object(), "result")->as_object(), "data")->as_array().at(0);
  const Value* node = find(row.as_object(), "n");
  EXPECT_EQ(walk(node, "next"), std::size_t{kMaxRecordDepth - 1});
  EXPECT_EQ(*node, Value(std::uint64_t{kMaxRecordDepth - 1}));
  EXPECT_TRUE(read(to_text(document)).ok());
}

TEST(ExportResolve, DoublingChainStaysBounded) {
  // L0 refers twice to L1, L1 twice to L2, ...: 2^59 objects if followed
  // without a limit.
  constexpr int kLabels = 60;
  std::string text;
  for (int i = 0; i < kLabels; ++i) {
    std::string next = "@L" + std::to_string(i + 1) + ".ID";
    text += "[SCHEMA:L" + std::to_string(i) + "]\n";
    // The last label has only an ID, which ends the chain. Its sixty levels stay under the depth
    // bound, and no record repeats on a path, so only the limit on total work can stop the
    // doubling.
    text += i + 1 < kLabels ? "ID:int|a:" + next + "|b:" + next + "\n[DATA]\n1|1|1\n\n" : "ID:int\n[DATA]\n1\n\n";
  }
  auto messages = testing::parse_or_fail(text);
  Value document = to_json(messages);
  std::string written = to_text(document);
  EXPECT_LT(written.size(), std::size_t{16} << 20);
  // Converting the same messages twice must cut off at the same places, so the point where the
  // work runs out may not depend on anything that varies between runs.
  EXPECT_EQ(to_text(to_json(messages)), written);

  // Depth first in key order: the path through every "a" is complete.
  const Value* record = &find(document.as_object(), "L0")->as_array().at(0);
  EXPECT_EQ(walk(record, "a"), std::size_t{kLabels - 1});
  // The walk ended on the whole L59 record and not on a kept cell 1, so the first path was
  // resolved to its end before the work ran out.
  EXPECT_EQ(*record, Value(Object{Member{"ID", Value(std::uint64_t{1})}}));
  // ... and once the work is spent, later references keep their cell.
  EXPECT_NE(written.find(R"("b":1})"), std::string::npos);
}

TEST(ExportResolve, FanInToAWideRecordStaysBounded) {
  // Two thousand references to one record holding a 100 KB cell would write
  // 200 MB without a limit on work measured in bytes.
  std::string text = "[SCHEMA:Big]\nID:int|blob:str\n[DATA]\n1|" + std::string(100000, 'x') +
                     "\n\n[SCHEMA:Ref]\nb:@Big.ID\n[DATA]\n";
  for (int i = 0; i < 2000; ++i) text += "1\n";
  auto messages = testing::parse_or_fail(text);
  std::string written = to_text(to_json(messages));
  // At 100000 bytes for each copy of the blob, 4 MiB has room for at most 41 of them, so nearly
  // all of the 2000 references must have kept their cell.
  EXPECT_LT(written.size(), std::size_t{4} << 20);
  // The first references are still resolved in full.
  EXPECT_EQ(written.rfind(R"({"Ref":[{"b":{"ID":1,"blob":"xxx)", 0), 0u);
  EXPECT_NE(written.find(R"({"b":1})"), std::string::npos);
}

TEST(ExportResolve, ListsOfKeysKeepToTheWorkAndDepthBounds) {
  // One cell listing a wide record two thousand times, in a row the record
  // count alone would call cheap.
  std::string keys = "[1";
  // The opening 1 and these 1999 repeats make a list of two thousand keys in one cell. Each
  // element is resolved on its own, and the result stays an array.
  for (int i = 1; i < 2000; ++i) keys += ",1";
  keys += "]";
  const std::string fan_in = "[SCHEMA:Big]\nID:int|blob:str\n[DATA]\n1|" + std::string(100000, 'x') +
                             "\n\n[SCHEMA:Ref]\nID:int|b:@Big.ID\n[DATA]\n1|" + keys + "\n";
  const std::string written = document_of(fan_in);
  EXPECT_LT(written.size(), std::size_t{4} << 20);
  // Searching backwards from position 0 can match only at position 0, so this tests how the text
  // begins.
  EXPECT_EQ(written.rfind(R"({"Ref":[{"ID":1,"b":[{"ID":1,"blob":"xxx)", 0), 0u);
  // Once the work is spent, the remaining elements stay as bare keys inside the same array, so one
  // list can hold both full records and plain cells.
  EXPECT_EQ(written.substr(written.size() - 8), R"(,1,1]}]})");

  // A chain of lists: Node 0 at depth 2, Node 61 at the depth bound keeps its
  // list [62].
  std::string chain = "[SCHEMA:Root]\nn:@Node.ID\n[DATA]\n0\n\n[SCHEMA:Node]\nID:int|next:@Node.ID\n[DATA]\n";
  for (int i = 0; i < 1000; ++i) chain += std::to_string(i) + "|[" + std::to_string(i + 1) + "]\n";
  Value document = to_json(testing::parse_or_fail(chain));
  const Value* node = find(find(document.as_object(), "Root")->as_array().at(0).as_object(), "n");
  std::size_t steps = 0;
  // The walk helper would stop at the first array, so this loop steps through the one-element list
  // as well. The count matches the plain reference chain, which shows that a list adds no record
  // depth of its own.
  while (node->is_object()) {
    node = find(node->as_object(), "next");
    ASSERT_TRUE(node != nullptr && node->is_array() && node->as_array().size() == 1);
    node = &node->as_array()[0];
    ++steps;
  }
  EXPECT_EQ(steps, std::size_t{kMaxRecordDepth - 1});
  EXPECT_EQ(*node, Value(std::uint64_t{kMaxRecordDepth - 1}));
}

TEST(ExportResolve, LargeTablesMatchTheLiteralScan) {
  // Interleaved, out-of-order links and repeated first cells, checked
  // against the document built by scanning the tables as written.
  constexpr int kCustomers = 500;
  std::string text = "[SCHEMA:Customer]\nID:int|name:str\n[DATA]\n";
  for (int c = 0; c < kCustomers; ++c) text += std::to_string(c) + "|n" + std::to_string(c) + "\n";
  text += "0|duplicate\n\n[SCHEMA:Order]\nID:int|@Customer.ID:int|seller:@Seller.ID\n[DATA]\n";
  std::vector<std::vector<int>> orders_of(kCustomers);
  for (int o = 0; o < 3 * kCustomers; ++o) {
    // 7919 and 500 share no factor, so the orders spread evenly, three to each customer, in a
    // scattered sequence: order 0 goes to customer 0, order 1 to 419, order 2 to 338.
    int customer = (o * 7919) % kCustomers;
    // Orders are noted in the sequence they are written, which is the order the children must have
    // in the document.
    orders_of[customer].push_back(o);
    text += std::to_string(o) + "|" + std::to_string(customer) + "|s" + std::to_string(o % 3) + "\n";
  }
  // The second s1 row must lose to the first, so sellers of s1 are expected with 2001, never 1999.
  text += "\n[SCHEMA:Seller]\nID:str|since:int\n[DATA]\ns0|2000\ns1|2001\ns2|2002\ns1|1999\n";

  std::string expected = R"({"Customer":[)";
  auto customer_object = [&](int c, const std::string& name) {
    std::string out = R"({"ID":)" + std::to_string(c);
    if (!orders_of[c].empty()) {
      out += R"(,"Order":[)";
      for (std::size_t k = 0; k < orders_of[c].size(); ++k) {
        int o = orders_of[c][k];
        if (k > 0) out += ",";
        // The expected text is put together by hand, so the keys must be in byte order here:
        // @Customer.ID, ID, seller, and around them ID, Order, name.
        out += R"({"@Customer.ID":)" + std::to_string(c) + R"(,"ID":)" + std::to_string(o) +
               R"(,"seller":{"ID":"s)" + std::to_string(o % 3) + R"(","since":)" +
               std::to_string(2000 + o % 3) + "}}";
      }
      out += "]";
    }
    return out + R"(,"name":")" + name + "\"}";
  };
  for (int c = 0; c < kCustomers; ++c) expected += customer_object(c, "n" + std::to_string(c)) + ",";
  // The extra row repeats first cell 0, so it gets the same orders 0, 500 and 1000 again. Children
  // go to every parent record with the key, unlike a reference, which takes the first match.
  expected += customer_object(0, "duplicate") + "]}";
  EXPECT_EQ(document_of(text), expected);
}

}  // namespace
}  // namespace quorvil::json
