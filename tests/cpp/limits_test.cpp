// The bounds on depth and size, reached and crossed through the C face: JSON
// nesting far past the reader's 127 levels, reference and parent-link chains
// and cycles far longer than the export's nesting depth, and a text of about
// 100 MB, each with its stated result and memory in proportion to the input.
//
// Sizes shrink where the build or the run is slow: under a sanitizer the
// large text is 10 MB, and with QUORVIL_QUICK=1 in the environment (set for
// the valgrind run) every workload is cut to what valgrind finishes quickly.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "json_tree/reader.h"
#include "json_tree/value.h"
#include "quorvil.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUORVIL_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUORVIL_UNDER_SANITIZER 1
#endif
#endif

namespace {

bool quick() {
  const char* value = std::getenv("QUORVIL_QUICK");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

std::size_t large_text_bytes() {
  if (quick()) return std::size_t{1} << 20;
#ifdef QUORVIL_UNDER_SANITIZER
  return std::size_t{10} << 20;
#else
  return std::size_t{100} << 20;
#endif
}

bool memory_is_measurable() {
#ifdef QUORVIL_UNDER_SANITIZER
  return false;
#else
  return !quick();
#endif
}

int chain_length() { return quick() ? 2000 : 100000; }

struct Freer {
  void operator()(char* p) const { quorvil_free_string(p); }
};

using Entry = char* (*)(const char*);

std::optional<std::string> call(Entry entry, const std::string& argument) {
  std::unique_ptr<char, Freer> result(entry(argument.c_str()));
  if (!result) return std::nullopt;
  return std::string(result.get());
}

std::string repeat(const std::string& piece, int times) {
  std::string out;
  out.reserve(piece.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Nesting depth of a value: scalars 0, each array or object one level.
int depth_of(const quorvil::json::Value& value) {
  int inner = 0;
  if (value.is_array()) {
    for (const auto& element : value.as_array()) inner = std::max(inner, depth_of(element));
    return inner + 1;
  }
  if (value.is_object()) {
    for (const auto& member : value.as_object()) inner = std::max(inner, depth_of(member.value));
    return inner + 1;
  }
  return 0;
}

long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// ---- JSON nesting

TEST(Limits, DeepJsonGivesNull) {
  constexpr int kLevels = 100000;
  const std::string arrays_open = std::string(kLevels, '[');
  const std::string arrays = arrays_open + std::string(kLevels, ']');
  const std::string objects = repeat("{\"a\":", kLevels) + "1" + std::string(kLevels, '}');
  const std::string mixed = repeat("[{\"a\":", kLevels / 2) + "1" + repeat("}]", kLevels / 2);
  for (const std::string* text : {&arrays_open, &arrays, &objects, &mixed}) {
    EXPECT_EQ(call(quorvil_from_json, *text), std::nullopt);
    EXPECT_EQ(call(quorvil_serialize, *text), std::nullopt);
    // Inside a call document or a message, where the value would be used.
    EXPECT_EQ(call(quorvil_from_json, "{\"call\":{\"function\":\"f\",\"arguments\":{\"a\":" + *text + "}}}"),
              std::nullopt);
    EXPECT_EQ(call(quorvil_serialize, "{\"Call\":{\"function_name\":\"f\",\"arguments\":[],\"x\":" + *text + "}}"),
              std::nullopt);
  }
}

TEST(Limits, JsonNestingStopsAt127LevelsCountingTheEnvelope) {
  // The message object and its record take two levels of the 127.
  auto message = [](int inner) {
    return "{\"Call\":{\"function_name\":\"f\",\"arguments\":[],\"x\":" + std::string(inner, '[') +
           std::string(inner, ']') + "}}";
  };
  EXPECT_EQ(call(quorvil_serialize, message(125)), "[CALL]\n[f]\n");
  EXPECT_EQ(call(quorvil_serialize, message(126)), std::nullopt);
  // The call document takes three: root, "call" and "arguments".
  auto document = [](int inner) {
    return "{\"call\":{\"function\":\"f\",\"arguments\":{\"a\":" + std::string(inner, '[') +
           std::string(inner, ']') + "}}}";
  };
  EXPECT_EQ(call(quorvil_from_json, document(124)),
            "[CALL]\n[f]\na:" + std::string(124, '[') + std::string(124, ']') + "\n\n");
  EXPECT_EQ(call(quorvil_from_json, document(125)), std::nullopt);
}

// ---- Reference and parent-link chains and cycles

TEST(Limits, ReferenceCyclesKeepTheCellAtTheRecordThatClosesThem) {
  EXPECT_EQ(call(quorvil_to_json,
                 "[SCHEMA:Top]\nid:int|n:@N.id\n[DATA]\n1|1\n"
                 "[SCHEMA:N]\nid:int|self:@N.id\n[DATA]\n1|1\n"),
            R"({"Top":[{"id":1,"n":{"id":1,"self":1}}]})");
  EXPECT_EQ(call(quorvil_to_json,
                 "[SCHEMA:Top]\nid:int|a:@A.id\n[DATA]\n1|1\n"
                 "[SCHEMA:A]\nid:int|b:@B.id\n[DATA]\n1|1\n"
                 "[SCHEMA:B]\nid:int|a:@A.id\n[DATA]\n1|1\n"),
            R"({"Top":[{"a":{"b":{"a":1,"id":1},"id":1},"id":1}]})");
  // A record that is its own child is left out of its own child array.
  EXPECT_EQ(call(quorvil_to_json,
                 "[SCHEMA:P]\nid:int\n[DATA]\n1\n"
                 "[SCHEMA:C]\nid:int|@P.id:int|@C.id:int\n[DATA]\n5|1|5\n6|1|5\n"),
            R"({"P":[{"C":[{"@C.id":5,"@P.id":1,"C":[{"@C.id":5,"@P.id":1,"id":6}],"id":5},)"
            R"({"@C.id":5,"@P.id":1,"id":6}],"id":1}]})");
}

TEST(Limits, LongReferenceChainNestsAtMost63Records) {
  std::string text = "[SCHEMA:Top]\nid:int|n:@N.id\n[DATA]\n1|1\n[SCHEMA:N]\nid:int|next:@N.id\n[DATA]\n";
  for (int i = 1; i <= chain_length(); ++i) text += std::to_string(i) + "|" + std::to_string(i + 1) + "\n";
  auto document = call(quorvil_to_json, text);
  ASSERT_TRUE(document.has_value());
  // Top's record is the first of 63 nested records; N 62 keeps its cell.
  std::string expected = R"({"Top":[{"id":1,"n":)";
  for (int i = 1; i <= 61; ++i) expected += "{\"id\":" + std::to_string(i) + ",\"next\":";
  expected += R"({"id":62,"next":63})" + std::string(61, '}') + "}]}";
  EXPECT_EQ(*document, expected);
}

TEST(Limits, LongParentLinkChainNestsAtMost63Records) {
  // Record i is the only child of record i - 1; record 1 the child of P's.
  std::string text = "[SCHEMA:P]\nid:int\n[DATA]\n0\n[SCHEMA:N]\nid:int|@P.id:int|@N.id:int\n[DATA]\n1|0|x\n";
  for (int i = 2; i <= chain_length(); ++i) text += std::to_string(i) + "|x|" + std::to_string(i - 1) + "\n";
  auto document = call(quorvil_to_json, text);
  ASSERT_TRUE(document.has_value());
  auto tree = quorvil::json::read(*document);
  ASSERT_TRUE(tree.ok());
  // {"P":[ P's record, then per N record an array and an object.
  EXPECT_EQ(depth_of(tree.value()), 2 + 1 + 2 * 62);
  EXPECT_NE(document->find(R"({"@N.id":61,"@P.id":"x","id":62})"), std::string::npos);
  EXPECT_EQ(document->find(R"("id":63)"), std::string::npos);
}

TEST(Limits, BranchingChainsStayWithinTheWorkBudget) {
  // Each record refers twice to the next one, and every record is a child of
  // the one before it and of P: followed literally, both grow without end.
  const int n = quick() ? 200 : 2000;
  std::string references = "[SCHEMA:Top]\nid:int|n:@N.id\n[DATA]\n1|1\n[SCHEMA:N]\nid:int|a:@N.id|b:@N.id\n[DATA]\n";
  std::string children = "[SCHEMA:P]\nid:int\n[DATA]\n0\n[SCHEMA:N]\nid:int|@P.id:int|@N.id:int\n[DATA]\n";
  for (int i = 1; i <= n; ++i) {
    const std::string next = std::to_string(i + 1);
    references += std::to_string(i) + "|" + next + "|" + next + "\n";
    children += std::to_string(i) + "|0|" + std::to_string(i - 1) + "\n";
  }
  for (const std::string* text : {&references, &children}) {
    auto document = call(quorvil_to_json, *text);
    ASSERT_TRUE(document.has_value());
    EXPECT_TRUE(quorvil::json::read(*document).ok());
    // Linear in the input: a fixed factor plus a fixed allowance.
    EXPECT_LT(document->size(), 40 * text->size() + (std::size_t{4} << 20)) << text->size();
  }
}

// ---- A large text

// A data block of `bytes` or a little more, rows "<i>|name <i>|<i>.5".
std::string large_text(std::size_t bytes, std::size_t& rows) {
  std::string text;
  text.reserve(bytes + 64);
  text += "[SCHEMA:Row]\nid:int|name:str|score:float\n[DATA]\n";
  rows = 0;
  char line[64];
  while (text.size() < bytes) {
    int n = std::snprintf(line, sizeof line, "%zu|name %zu|%zu.5\n", rows, rows, rows);
    text.append(line, static_cast<std::size_t>(n));
    ++rows;
  }
  return text;
}

TEST(Limits, LargeTextParsesInMemoryProportionalToIt) {
  std::size_t rows = 0;
  const std::string text = large_text(large_text_bytes(), rows);
  const long before = peak_rss_kib();
  std::unique_ptr<char, Freer> result(quorvil_parse(text.c_str()));
  const long grown_kib = peak_rss_kib() - before;
  ASSERT_NE(result, nullptr);

  // Every row arrives: the output is the schema, then one array per row.
  const std::string_view out(result.get());
  const std::string head =
      R"([{"Schema":{"id":0,"label":"Row","fields":[{"name":"id","field_type":"Int"},)"
      R"({"name":"name","field_type":"Str"},{"name":"score","field_type":"Float"}]}},)"
      R"({"Data":{"schema_label":"Row","records":[["0","name 0","0.5"],)";
  EXPECT_EQ(out.substr(0, head.size()), head);
  const std::string last = std::to_string(rows - 1);
  const std::string tail = "[\"" + last + "\",\"name " + last + "\",\"" + last + ".5\"]]}}]";
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  std::size_t row_arrays = 0;
  for (std::size_t at = out.find("],["); at != std::string_view::npos; at = out.find("],[", at + 3)) ++row_arrays;
  EXPECT_EQ(row_arrays + 1, rows);

  // The messages and the output together take a small multiple of the input
  // (about 2.7 times here). Sanitizers and valgrind hold on to freed memory
  // and pad every block, so the count only means something without them.
  if (!memory_is_measurable()) return;
  const long input_kib = static_cast<long>(text.size() / 1024);
  EXPECT_LT(grown_kib, 6 * input_kib) << "input " << input_kib << " KiB";
}

TEST(Limits, LargeTextExportsAndImportsBack) {
  std::size_t rows = 0;
  const std::string text = large_text(large_text_bytes() / 10, rows);
  auto document = call(quorvil_to_json, text);
  ASSERT_TRUE(document.has_value());
  const std::string last = std::to_string(rows - 1);
  EXPECT_NE(document->find("{\"id\":" + last + ",\"name\":\"name " + last + "\",\"score\":" + last + ".5}]}"),
            std::string::npos);
  // A generated text of that size holds no line the reader fails on.
  auto back = call(quorvil_from_json, *document);
  ASSERT_TRUE(back.has_value());
  EXPECT_NE(back->find(last + "|name " + last + "|" + last + ".5\n"), std::string::npos);
}

}  // namespace
