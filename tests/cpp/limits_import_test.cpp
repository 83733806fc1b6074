// Bounded work on JSON the caller did not write: shapes whose import used to
// rescan the root or a record per group or array now import in one pass,
// and shapes whose notation would grow far beyond the document (the root's
// scalars copied once per group, wide rows of few members, fields collected
// over elements that each have their own, a schema widened under many rows)
// fail at the output budget instead of exhausting memory.
//
// With QUORVIL_QUICK=1 in the environment (set for the valgrind run) the
// documents are cut to what valgrind finishes quickly.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "import_test_support.h"
#include "json/import.h"
#include "json/import_registry.h"
#include "quorvil.h"

namespace {

bool quick() {
  const char* value = std::getenv("QUORVIL_QUICK");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

struct Freer {
  void operator()(char* p) const { quorvil_free_string(p); }
};

std::optional<std::string> from_json(const std::string& json) {
  std::unique_ptr<char, Freer> result(quorvil_from_json(json.c_str()));
  if (!result) return std::nullopt;
  return std::string(result.get());
}

// piece(0) + "," + ... + piece(n - 1)
template <typename Piece>
std::string members(int n, Piece piece) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i > 0) out += ',';
    out += piece(i);
  }
  return out;
}

template <typename Piece>
std::string object_of(int n, Piece piece) {
  return "{" + members(n, piece) + "}";
}

std::string key(const char* prefix, int i) {
  // Zero-padded so that key order is number order.
  std::string digits = std::to_string(i);
  return std::string(prefix) + std::string(6 - digits.size(), '0') + digits;
}

std::size_t count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ImportLimits, ManyRecordGroupsAtTheRootImportInOnePass) {
  const int n = quick() ? 2000 : 80000;
  const std::string json = object_of(n, [](int i) {
    return "\"" + key("g", i) + "\":[{\"v\":" + std::to_string(i) + "}]";
  });
  auto text = from_json(json);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(count(*text, "[SCHEMA:"), static_cast<std::size_t>(n));
  const std::string last = key("g", n - 1);
  EXPECT_NE(text->find("[SCHEMA:" + last + "]\nID:int|v:int\n\n[DATA]\n1|" + std::to_string(n - 1)),
            std::string::npos);
}

TEST(ImportLimits, ManyArraysInOneRecordImportInOnePass) {
  // A label per key holds more than the C face's memory limit allows at
  // this size: the work is checked with the memory left unbounded.
  const int n = quick() ? 2000 : 80000;
  const std::string json = "{\"g\":[" + object_of(n, [](int i) {
    return "\"" + key("a", i) + "\":[{\"v\":" + std::to_string(i) + "}]";
  }) + "]}";
  const auto text = quorvil::testing::streamed_import(json, quorvil::json::import_budget(json.size())).text;
  ASSERT_TRUE(text.has_value());
  // The group and one label per array; each child links back to record 1.
  EXPECT_EQ(count(*text, "[SCHEMA:"), static_cast<std::size_t>(n) + 1);
  const std::string last = key("a", n - 1);
  EXPECT_NE(text->find("[SCHEMA:" + last + "]\nID:int|@g.ID:int|v:int\n\n[DATA]\n1|1|" +
                       std::to_string(n - 1)),
            std::string::npos);
}

struct Bomb {
  const char* name;
  std::string json;
};

// Small documents whose notation would be quadratic in their size.
std::vector<Bomb> bombs() {
  const int n = quick() ? 1500 : 6000;
  const std::string empties = [&] {
    std::string out;
    for (int i = 0; i < n; ++i) out += ",{}";
    return out;
  }();
  const std::string wide = object_of(n, [](int i) { return "\"" + key("m", i) + "\":1"; });
  return {
      {"the root's scalars beside as many record groups",
       "{" + members(n, [](int i) { return "\"" + key("s", i) + "\":1"; }) + "," +
           members(n, [](int i) { return "\"" + key("t", i) + "\":[{}]"; }) + "}"},
      {"a wide first element and many empty ones", "{\"g\":[" + wide + empties + "]}"},
      {"a wide first result row and many empty ones",
       "{\"result\":{\"data\":[" + wide + empties + "]}}"},
      {"a group whose every element has a member of its own",
       "{\"g\":[" + members(n, [](int i) { return "{\"" + key("k", i) + "\":1}"; }) + "]}"},
      {"result rows each with a member of their own",
       "{\"result\":{\"data\":[" + members(n, [](int i) { return "{\"" + key("k", i) + "\":1}"; }) +
           "]}}"},
      {"a schema widened by every record of its label",
       "{\"g\":[" + members(n, [](int i) { return "{\"o\":{\"" + key("k", i) + "\":1}}"; }) +
           "]}"},
  };
}

TEST(ImportLimits, NotationFarLargerThanTheDocumentFailsAtTheBudget) {
  for (const Bomb& bomb : bombs()) {
    SCOPED_TRACE(bomb.name);
    const std::size_t budget = quorvil::json::import_budget(bomb.json.size());
    const auto imported = quorvil::testing::streamed_import(bomb.json, budget);
    ASSERT_TRUE(imported.read);
    ASSERT_FALSE(imported.text.has_value());
    EXPECT_EQ(imported.error, "Document too large to import: the notation would exceed " +
                                  std::to_string(budget) + " bytes");
    quorvil::testing::expect_same_as_oracle(bomb.json, budget);
    EXPECT_EQ(from_json(bomb.json), std::nullopt);
  }
}

TEST(ImportLimits, TheBudgetCountsTheNotationWritten) {
  // The same shape, small: within the budget it imports, and past a budget
  // just below its own output it fails.
  const std::string json = R"({"k":1,"l":2,"a":[{}],"b":[{}]})";
  EXPECT_TRUE(quorvil::testing::streamed_import(json, quorvil::json::import_budget(json.size())).text);
  EXPECT_EQ(from_json(json), std::optional<std::string>(
                                 "[SCHEMA:a_parent]\nID:int|k:int|l:int\n\n[DATA]\n1|1|2\n\n"
                                 "[SCHEMA:a]\nID:int|@a_parent.ID:int\n\n[DATA]\n1|1\n\n"
                                 "[SCHEMA:b_parent]\nID:int|k:int|l:int\n\n[DATA]\n1|1|2\n\n"
                                 "[SCHEMA:b]\nID:int|@b_parent.ID:int\n\n[DATA]\n1|1\n\n"));
  EXPECT_FALSE(quorvil::testing::streamed_import(json, 40).text);
  // Every budget from far too small to enough: the two imports agree on
  // where the notation stops fitting.
  for (std::size_t budget = 0; budget < 400; budget += 7) {
    SCOPED_TRACE(budget);
    quorvil::testing::expect_same_as_oracle(json, budget);
  }
}

TEST(ImportLimits, WhatTheImportHoldsIsBoundedBeforeItIsTaken) {
  // One record with a distinct array of objects under each key holds far
  // more than its notation: a label and its fields per key.
  const int n = 3000;
  const std::string json = "{\"g\":[" + object_of(n, [](int i) {
    return "\"" + key("a", i) + "\":[{\"v\":" + std::to_string(i) + "}]";
  }) + "]}";
  const std::size_t unbounded = quorvil::json::ImportRegistry::kUnbounded;
  const auto whole = quorvil::testing::streamed_import(json, unbounded);
  ASSERT_TRUE(whole.text.has_value());
  // Below what it holds, the same document is refused with the limit in the
  // message, whatever its notation budget; far above, it imports unchanged.
  for (const std::size_t limit : {std::size_t{0}, json.size(), 4 * json.size()}) {
    SCOPED_TRACE(limit);
    const auto refused = quorvil::testing::streamed_import(json, unbounded, limit);
    EXPECT_FALSE(refused.text.has_value());
    EXPECT_EQ(refused.error, "Document too large to import: the import would hold more than " +
                                 std::to_string(limit) + " bytes of memory");
  }
  EXPECT_EQ(quorvil::testing::streamed_import(json, unbounded, 64 * json.size()).text, whole.text);
}

}  // namespace
