// The library's import (JSON text read into a tape, written straight as
// notation) against its tree-based oracle (tests/oracle): on every document
// of the corpus folders, the fuzz seeds and generated documents, both
// readers accept the same texts, and both imports write the same text or
// fail with the same error at the same budget.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "colliding_keys.h"
#include "import_test_support.h"

namespace quorvil::testing {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::vector<fs::path> files_under(const fs::path& folder) {
  std::vector<fs::path> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const auto ext = entry.path().extension();
    if (entry.is_regular_file() && ext != ".md" && ext != ".txt") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The document itself, and placed where each kind of document reads it: a
// record group, a result's data, a call's argument, a manifest's spec, and
// JSON text held in a string.
std::vector<std::string> placements(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      static const char hex[] = "0123456789abcdef";
      quoted += "\\u00";
      quoted += hex[(c >> 4) & 0xF];
      quoted += hex[c & 0xF];
    } else {
      quoted += c;
    }
  }
  quoted += '"';
  return {
      text,
      R"({"items":)" + text + R"(,"page":2,"next":"p3"})",
      R"({"result":{"status":"error","error":"e","data":)" + text + "}}",
      R"({"call":{"function":"f","arguments":{"a":)" + text + "}}}",
      R"({"apiVersion":"v1","kind":"K","spec":)" + text + "}",
      R"({"total":1,"wrapped":)" + quoted + "}",
  };
}

void expect_folder_agrees(const fs::path& folder, std::size_t minimum_files) {
  const auto files = files_under(folder);
  if (files.empty()) GTEST_SKIP() << "not present: " << folder;
  EXPECT_GE(files.size(), minimum_files);
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.string());
    const std::string text = read_file(path);
    for (const std::string& document : placements(text)) {
      expect_same_as_oracle(document, json::import_budget(document.size()));
    }
  }
}

const fs::path kCorpus = fs::path(QUORVIL_SOURCE_DIR) / ".." / "shared" / "corpus";

TEST(ImportDifferential, WorkplaceCorpus) {
  for (const char* folder : {"agent-docs", "llm-shapes", "realworld"}) {
    SCOPED_TRACE(folder);
    expect_folder_agrees(kCorpus / folder, 5);
  }
}

TEST(ImportDifferential, ConformanceSuites) {
  for (const char* folder : {"jsontestsuite", "jsontestsuite-transform", "nativejson-roundtrip"}) {
    SCOPED_TRACE(folder);
    expect_folder_agrees(kCorpus / folder, 20);
  }
  expect_folder_agrees(fs::path(QUORVIL_TEST_DATA), 100);
}

TEST(ImportDifferential, LargeDocuments) {
  for (const char* name : {"twitter.json", "citm_catalog.json", "canada.json"}) {
    SCOPED_TRACE(name);
    const fs::path path = kCorpus / name;
    if (!fs::exists(path)) GTEST_SKIP() << "not present: " << path;
    const std::string text = read_file(path);
    expect_same_as_oracle(text, json::import_budget(text.size()));
    // A budget the notation does not fit: both fail alike.
    expect_same_as_oracle(text, text.size() / 8);
  }
}

TEST(ImportDifferential, FuzzSeeds) {
  for (const char* target : {"from_json_parse", "c_api", "json_roundtrip"}) {
    SCOPED_TRACE(target);
    expect_folder_agrees(fs::path(QUORVIL_SOURCE_DIR) / "fuzz" / "corpus" / target, 5);
  }
}

TEST(ImportDifferential, KeysCollidingUnderAnUnkeyedHash) {
  // Keys that std::hash maps to one value, as the fields of a record group
  // and of nested records, and as labels of their own: written like any
  // others.
  for (const auto& keys : {colliding_keys<StdHash>(2000), random_keys(2000)}) {
    std::string members;
    std::string labels;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::string separator = i > 0 ? "," : "";
      members += separator + '"' + keys[i] + R"(":)" + std::to_string(i);
      labels += separator + '"' + keys[i] + R"(":{"a":)" + std::to_string(i) + "}";
    }
    for (const std::string& document : {R"({"r":[{"x":0},{)" + members + "}]}",
                                         R"({"r":[{"c":{"x":0}},{"c":{)" + members + "}}]}",
                                         R"({"r":[{)" + labels + "}]}"}) {
      expect_same_as_oracle(document, json::import_budget(document.size()));
    }
  }
}

// Random JSON text aimed at the import's corners: few keys, so that labels
// meet each other in different shapes; repeated keys; "ID" members and
// members named like parent links; labels nested inside themselves; strings
// holding JSON objects; manifests; numbers in every form; escapes.
class DocumentGenerator {
 public:
  explicit DocumentGenerator(unsigned seed) : rng_(seed) {}

  std::string document() {
    std::string out;
    switch (pick(0, 4)) {
      case 0:
        out = "{\"result\":{\"status\":" + pick_of({"\"ERROR\"", "\"error\"", "\"ok\"", "1"}) +
              ",\"error\":" + pick_of({"\"boom\"", "null", "3"}) + ",\"data\":" + array(0, true) + "}}";
        break;
      case 1:
        out = "{\"call\":" + value(1) + "}";
        break;
      case 2:
        out = "{\"apiVersion\":\"v1\",\"kind\":" + pick_of({"\"Job\"", "7", "\"a\""}) + ",\"spec\":" +
              object(1, true) + "," + members(1) + "}";
        break;
      default:
        out = object(0, true);
        break;
    }
    return out;
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  std::string pick_of(std::initializer_list<const char*> options) {
    auto it = options.begin();
    std::advance(it, pick(0, static_cast<int>(options.size()) - 1));
    return *it;
  }

  std::string space() { return pick(0, 5) == 0 ? pick_of({" ", "\n", "\t ", "\r\n"}) : ""; }

  std::string key() {
    return pick_of({"\"a\"", "\"b\"", "\"c\"", "\"ID\"", "\"items\"", "\"a_parent\"", "\"@items.ID\"",
                    "\"@a_parent.ID\"", "\"B\"", "\"\\u00e9\"", "\"\\u0061\"", "\"k\\\"q\"", "\"\"",
                    "\"node\"", "\"spec\"", "\"kind\"", "\"apiVersion\"", "\"status\""});
  }

  std::string number() {
    return pick_of({"0", "-0", "1", "-7", "42", "2.5", "-0.0", "0.0", "1.0", "1.50", "100.25", "0.00001",
                    "0.000001", "1e2", "1E+2", "-1.5e-3", "123456789012345.6", "12345678901234.5",
                    "0.1", "18446744073709551615", "18446744073709551616", "-9223372036854775808",
                    "-9223372036854775809", "99999999999999999999999", "1e400", "1e-400", "5e-324",
                    "0.30000000000000004", "78.09", "1234567890.12345", "9007199254740993"});
  }

  std::string string_value() {
    if (pick(0, 6) == 0) {
      // A string holding a JSON object (or something that is not one).
      return pick_of({R"("{\"g\":[{\"x\":1},{\"x\":2,\"y\":\"s\"}],\"h\":3}")",
                      R"("{\"a\":[{\"b\":{\"c\":1}}]}")", R"("{\"a\":[{\"b\":1}]")", R"("[{\"a\":1}]")",
                      R"("  {\"a\" : [ {} ] }  ")"});
    }
    return pick_of({"\"x\"", "\"\"", "\"a|b\"", "\"line\\nbreak\"", "\"tab\\t\"", "\"\\u0000\"",
                    "\"\\ud834\\udd1e\"", "\"caf\\u00e9\"", "\"q\\\"\\\\/\"", "\"_\"", "\"ERROR\""});
  }

  std::string value(int depth) {
    const int kind = depth > 5 ? pick(0, 3) : pick(0, 7);
    switch (kind) {
      case 0:
        return number();
      case 1:
        return string_value();
      case 2:
        return pick_of({"true", "false", "null"});
      case 3:
        return pick(0, 1) == 0 ? "[]" : "[" + number() + "," + string_value() + "]";
      case 4:
      case 5:
        return object(depth + 1, false);
      default:
        return array(depth + 1, pick(0, 3) != 0);
    }
  }

  std::string members(int depth) {
    std::string out;
    const int n = pick(0, 5);
    for (int i = 0; i < n; ++i) {
      if (i > 0) out += "," + space();
      out += key() + space() + ":" + space() + value(depth);
    }
    if (out.empty()) out = "\"z\":1";
    return out;
  }

  std::string object(int depth, bool nonempty) {
    if (!nonempty && pick(0, 8) == 0) return "{}";
    return "{" + space() + members(depth) + space() + "}";
  }

  // Mostly objects; sometimes led by something else, or with other values
  // after the first object.
  std::string array(int depth, bool of_objects) {
    std::string out = "[";
    const int n = pick(0, 4);
    for (int i = 0; i < n; ++i) {
      if (i > 0) out += ",";
      out += of_objects && (i == 0 || pick(0, 4) != 0) ? object(depth + 1, false) : value(depth + 1);
    }
    return out + "]";
  }

  std::mt19937 rng_;
};

TEST(ImportDifferential, GeneratedDocuments) {
  // How many documents wrote text, hit a budget, did not read: the
  // generator must reach all three.
  int written = 0;
  int over_budget = 0;
  int unread = 0;
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    SCOPED_TRACE(seed);
    DocumentGenerator generator(seed);
    const std::string text = generator.document();
    expect_same_as_oracle(text, json::import_budget(text.size()));
    const StreamedImport imported = streamed_import(text, 40);
    written += imported.text && !imported.text->empty() ? 1 : 0;
    over_budget += imported.read && !imported.text ? 1 : 0;
    // Budgets around what the document writes: both stop at the same one.
    for (std::size_t budget : {std::size_t{0}, std::size_t{40}, text.size(), text.size() * 2}) {
      expect_same_as_oracle(text, budget);
    }
    // Cut or changed at one byte: both readers agree on what still reads.
    std::mt19937 rng(seed);
    std::string mutated = text;
    const std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(rng);
    if (seed % 2 == 0) {
      mutated.resize(at);
    } else {
      mutated[at] = "{}[]\",:\\ 0-e.aZ\x80"[seed % 17];
    }
    expect_same_as_oracle(mutated, json::import_budget(mutated.size()));
    unread += streamed_import(mutated, json::import_budget(mutated.size())).read ? 0 : 1;
  }
  EXPECT_GT(written, 300);
  EXPECT_GT(over_budget, 300);
  EXPECT_GT(unread, 300);
}

TEST(ImportDifferential, HostileShapes) {
  auto repeat = [](int n, auto piece) {
    std::string out;
    for (int i = 0; i < n; ++i) {
      if (i > 0) out += ',';
      out += piece(i);
    }
    return out;
  };
  const std::vector<std::string> documents = {
      // Two labels that widen in turn, each new field null until the next
      // record gives it a number or a string: their fields move in the
      // table of all labels' fields while their rows interleave.
      "{\"g\":[" + repeat(60, [](int i) {
        const std::string n = std::to_string(i);
        const std::string earlier = i > 0 ? std::to_string(i - 1) : "x";
        return "{\"a\":{\"p" + n + "\":null,\"p" + earlier + "\":" + n + "},\"b\":{\"q" + n + "\":null,\"q" +
               earlier + "\":\"s\"}}";
      }) + "]}",
      // Labels that differ in members from record to record.
      "{\"g\":[" + repeat(300, [](int i) { return "{\"k" + std::to_string(i % 37) + "\":" + std::to_string(i) + "}"; }) + "]}",
      // The root's scalars beside many groups (the budget bomb, small).
      "{" + repeat(200, [](int i) { return "\"s" + std::to_string(i) + "\":1"; }) + "," +
          repeat(200, [](int i) { return "\"t" + std::to_string(i) + "\":[{}]"; }) + "}",
      // 127 levels of nesting, and a label nested inside itself.
      "{\"apiVersion\":1,\"kind\":\"a\"," + repeat(1, [](int) {
        std::string s;
        for (int i = 0; i < 124; ++i) s += "\"a\":{";
        s += "\"v\":1";
        for (int i = 0; i < 124; ++i) s += "}";
        return s;
      }) + "}",
      "{\"node\":[{\"node\":[{\"node\":[{\"v\":1}],\"w\":2}],\"x\":{\"node\":{\"y\":3}}}]}",
      // Repeated keys everywhere.
      R"({"g":[{"a":1,"a":2,"b":{"c":1,"c":[{"d":1}]}},{"b":3,"a":4,"a":{"x":1}}],"g":[{"z":1}],"n":1,"n":"two"})",
      // Reference cells written before their IDs were known.
      R"({"g":[{"a":[{"n":1}],"b":{"a":{"v":2}}},{"a":[{"n":2}],"b":[{"a":[{"m":1}]}]}]})",
      R"({"a":[{"a":[{"a":[{"v":1}]},{"a":{"w":2}}]},{"b":[{"a":[{"v":3}]}]}]})",
      // Labels made with the same fields share them until one changes them:
      // a later record of one label settles a field that was null and adds
      // another, while the labels made alike keep theirs.
      "{" + repeat(6, [](int i) { return "\"a" + std::to_string(i) + "\":[{\"v\":null}]"; }) +
          ",\"d\":[{\"a2\":{\"v\":1,\"w\":\"x\"}},{\"a4\":[{\"w\":2}]},{\"a5\":{\"v\":\"s\"}}]}",
      "{\"g\":[{" + repeat(8, [](int i) {
        return "\"k" + std::to_string(i) + "\":[{\"x\":" + (i % 3 == 0 ? std::string("null") : std::to_string(i)) + "}]";
      }) + "},{\"k3\":[{\"x\":5,\"y\":1}],\"k4\":[{\"y\":2}]},{\"k0\":[{\"x\":\"s\"}]}]}",
      R"({"a":[{}],"b":[{}],"c":[{}],"d":[{"b":{"z":1}},{"c":[{}]}]})",
      // An element whose ID and parent link are objects and arrays.
      R"({"p":1,"g":[{"ID":{"k":1},"@g_parent.ID":[{"q":1}],"x":1},{"ID":[{"r":1}],"x":2}]})",
  };
  for (const std::string& text : documents) {
    SCOPED_TRACE(text.substr(0, 120));
    expect_same_as_oracle(text, json::import_budget(text.size()));
    expect_same_as_oracle(text, json::oracle::ImportRegistry::kUnbounded);
  }
}

}  // namespace
}  // namespace quorvil::testing
