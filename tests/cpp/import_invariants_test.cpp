// Properties of the import on real-world and generated documents: no crash,
// one schema per label right before its records, every row as long as its
// schema, IDs that resolve, and text that parses back, every cell to itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "core/text.h"
#include "export_test_support.h"
#include "import_test_support.h"
#include "json/export_cells.h"
#include "json_tree/writer.h"
#include "parser/parser.h"

namespace quorvil::testing {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// A name that the notation carries unchanged.
bool clean(std::string_view s) {
  if (s == "_" || s.find_first_of("|\n\r") != std::string_view::npos) return false;
  if (s.empty()) return true;
  auto edge = [](unsigned char c) { return c <= ' ' || c >= 0x80; };
  return !edge(s.front()) && !edge(s.back());
}

bool clean_name(std::string_view s) {
  return clean(s) && s.find(':') == std::string_view::npos && s.find('.') == std::string_view::npos;
}

struct Pair {
  const ast::SchemaBlock* schema;
  const ast::DataBlock* data;
};

// Checks the emission layout and returns the label pairs.
std::vector<Pair> pairs_of(const std::vector<ast::AgentMessage>& messages, std::size_t first) {
  std::vector<Pair> pairs;
  std::set<std::string> labels;
  for (std::size_t i = first; i < messages.size(); ++i) {
    const auto* schema = std::get_if<ast::SchemaBlock>(&messages[i]);
    EXPECT_NE(schema, nullptr) << "message " << i << " should be a schema";
    if (schema == nullptr) return pairs;
    EXPECT_TRUE(labels.insert(schema->label).second) << "label twice: " << schema->label;
    const ast::DataBlock* data = nullptr;
    if (i + 1 < messages.size()) data = std::get_if<ast::DataBlock>(&messages[i + 1]);
    EXPECT_NE(data, nullptr) << "every label made here has records: " << schema->label;
    if (data == nullptr) return pairs;
    EXPECT_EQ(data->schema_label, schema->label);
    EXPECT_FALSE(data->records.empty());
    pairs.push_back({schema, data});
    ++i;
  }
  return pairs;
}

bool uniform(const Pair& pair) {
  for (const auto& row : pair.data->records) {
    if (row.size() != pair.schema->fields.size()) return false;
  }
  return true;
}

// The import writes every label and field name so that it reads back,
// whatever the keys hold.
void expect_names_read_back(const Pair& pair) {
  const std::string& label = pair.schema->label;
  EXPECT_TRUE(clean_name(label) && label.find_first_of("[]") == std::string::npos && !label.starts_with("@"))
      << label;
  for (const auto& field : pair.schema->fields) {
    EXPECT_TRUE(clean(field.name) && field.name.find(':') == std::string::npos) << label << "." << field.name;
    const std::string& target = field.field_type.label;
    EXPECT_TRUE(clean_name(target) && target.find_first_of("[]") == std::string::npos && !target.starts_with("@"))
        << label << "." << field.name << ": " << target;
    EXPECT_TRUE(clean_name(field.field_type.field)) << label << "." << field.name;
  }
}

// A cell reads back as itself (trimmed, as the parser trims cells), or as a
// JSON string literal that the export reads back to it; one holding a line
// break or "|" always as such a literal.
void expect_cells_read_back(const std::vector<ast::Record>& written, const std::vector<ast::Record>& read) {
  ASSERT_EQ(read.size(), written.size());
  for (std::size_t r = 0; r < written.size(); ++r) {
    ASSERT_EQ(read[r].size(), written[r].size()) << "row " << r;
    for (std::size_t c = 0; c < written[r].size(); ++c) {
      const std::string& cell = written[r][c];
      const std::string& back = read[r][c];
      const bool literal = json::testing::parse_value_string(back) == json::Value(cell);
      if (cell.find_first_of("|\n\r") != std::string::npos) {
        EXPECT_TRUE(literal) << "written " << json::to_text(json::Value(cell)) << ", read " << back;
      } else {
        EXPECT_TRUE(literal || back == text::trim(cell) || (back.empty() && text::trim(cell) == "_"))
            << "written " << json::to_text(json::Value(cell)) << ", read " << back;
      }
    }
  }
}

// Schema and data of one label read back: the same schema, the cells as
// expect_cells_read_back says.
void expect_pair_parses_back(const Pair& pair) {
  std::vector<ast::AgentMessage> two{*pair.schema, *pair.data};
  auto parsed = parser::parse(messages_text(two));
  ASSERT_TRUE(parsed.ok()) << pair.schema->label;
  ASSERT_EQ(parsed.value().size(), 2u) << pair.schema->label;
  EXPECT_EQ(parsed.value()[0], two[0]) << pair.schema->label;
  SCOPED_TRACE(pair.schema->label);
  expect_cells_read_back(pair.data->records, std::get<ast::DataBlock>(parsed.value()[1]).records);
}

// Every reference cell names a record of its label, every parent link cell a
// record of the parent; an empty cell links nowhere (the record was made
// where that link does not apply). Holds where every label's objects share
// one shape: in real documents a member can be an object in one record and
// a plain value in the next, under the type its field got first.
void expect_ids_resolve(const std::vector<Pair>& pairs) {
  std::map<std::string, std::set<std::string>> ids;
  for (const Pair& p : pairs) {
    for (const auto& row : p.data->records) ids[p.schema->label].insert(row.front());
  }
  for (const Pair& p : pairs) {
    for (std::size_t f = 0; f < p.schema->fields.size(); ++f) {
      const auto& field = p.schema->fields[f];
      std::string target;
      if (field.field_type.kind == ast::TypeKind::Reference) {
        target = field.field_type.label;
      } else if (field.name.starts_with("@") && field.name.ends_with(".ID")) {
        target = field.name.substr(1, field.name.size() - 4);
      } else {
        continue;
      }
      for (const auto& row : p.data->records) {
        if (row[f].empty()) continue;
        EXPECT_TRUE(ids[target].count(row[f]))
            << p.schema->label << "." << field.name << " = " << row[f];
      }
    }
  }
}

// Imports one document and checks the layout: every row fits its schema,
// every name is written to read back, and the text reads back whatever the
// keys and cells hold. Returns how many labels were read back.
std::size_t check_document(const json::Value& document) {
  auto messages = import_messages(document);
  if (messages.empty()) return 0;
  std::size_t first = ast::kind_of(messages[0]) == ast::MessageKind::Result ? 1 : 0;
  auto pairs = pairs_of(messages, first);

  std::size_t checked = 0;
  for (const Pair& pair : pairs) {
    EXPECT_TRUE(uniform(pair)) << "a row does not fit the schema of " << pair.schema->label;
    expect_names_read_back(pair);
    expect_pair_parses_back(pair);
    ++checked;
  }
  // The text as a whole parses into as many messages, and a result's cells
  // read back.
  auto parsed = parser::parse(messages_text(messages));
  EXPECT_TRUE(parsed.ok()) << (parsed ? "" : parsed.error().text);
  if (!parsed) return checked;
  EXPECT_EQ(parsed.value().size(), messages.size());
  if (first == 1 && parsed.value().size() == messages.size()) {
    expect_cells_read_back(std::get<ast::ResultBlock>(messages[0]).records,
                           std::get<ast::ResultBlock>(parsed.value()[0]).records);
  }
  return checked;
}

class RealWorldDocument : public ::testing::TestWithParam<std::string> {};

TEST_P(RealWorldDocument, ImportsAndCleanLabelsParseBack) {
  fs::path path = fs::path(QUORVIL_TEST_DATA) / "realworld" / GetParam();
  ASSERT_TRUE(fs::exists(path)) << path;
  std::string text = read_file(path);
  ASSERT_FALSE(text.empty()) << path;
  json::Value document = read_document(text);
  std::size_t checked = 0;
  if (document.is_array()) {
    // A bare array imports nothing; its objects do, one by one, and so does
    // the array wrapped in an object as an API would send it.
    EXPECT_TRUE(import_messages(document).empty());
    for (const json::Value& element : document.as_array()) checked += check_document(element);
    json::Object wrapped;
    wrapped.push_back({"items", document});
    checked += check_document(json::Value(std::move(wrapped)));
  } else {
    ASSERT_FALSE(import_messages(document).empty());
    checked += check_document(document);
  }
  EXPECT_GT(checked, 0u) << "no label of " << GetParam() << " could be read back";
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, RealWorldDocument,
    ::testing::Values("twitter.json", "citm_catalog.json",
                      "github/octokit-fixtures_get-repository.normalized-fixture.json",
                      "github/octokit-fixtures_paginate-issues.normalized-fixture.json",
                      "github/octokit-fixtures_paginate-issues.page1-response-body.json",
                      "github/octokit-fixtures_search-issues.normalized-fixture.json",
                      "github/octokit-fixtures_search-issues.response-body.json",
                      "kubernetes/k8s-examples_meteor_meteor-controller.json",
                      "kubernetes/k8s-examples_meteor_meteor-service.json",
                      "kubernetes/k8s-examples_meteor_mongo-pod.json",
                      "kubernetes/k8s-examples_persistent-volume-provisioning_claim1.json",
                      "kubernetes/k8s-examples_phabricator_phabricator-controller.json",
                      "kubernetes/k8s-examples_storm_storm-nimbus.json",
                      "kubernetes-crd/prometheus-operator_prometheusrules-crd.json",
                      "kubernetes-crd/prometheus-operator_servicemonitors-crd.json",
                      "kubernetes-crd/prometheus-operator_prometheuses-crd.json"));

// Every document of the workplace corpus (API payloads, agent run states,
// manifests, benchmark documents) imports into rows that fit their schemas
// and reads back wherever its strings allow.
TEST(ImportInvariants, WorkplaceCorpus) {
  const fs::path corpus = fs::path(QUORVIL_SOURCE_DIR) / ".." / "shared" / "corpus";
  if (!fs::exists(corpus)) GTEST_SKIP() << "workplace corpus not present: " << corpus;
  std::vector<fs::path> files;
  for (const char* folder : {"realworld", "agent-docs", "llm-shapes"}) {
    for (const auto& entry : fs::recursive_directory_iterator(corpus / folder)) {
      const auto ext = entry.path().extension();
      if (entry.is_regular_file() && (ext == ".json" || ext == ".geojson")) {
        files.push_back(entry.path());
      }
    }
  }
  for (const char* name : {"twitter.json", "citm_catalog.json", "canada.json"}) {
    files.push_back(corpus / name);
  }
  std::sort(files.begin(), files.end());
  ASSERT_GT(files.size(), 40u);

  std::size_t checked = 0;
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.string());
    auto document = json::read(read_file(path), json::KeyOrder::Sorted);
    ASSERT_TRUE(document.ok());
    if (document.value().is_array()) {
      for (const json::Value& element : document.value().as_array()) {
        checked += check_document(element);
      }
      json::Object wrapped;
      wrapped.push_back({"items", std::move(document).value()});
      checked += check_document(json::Value(std::move(wrapped)));
    } else {
      checked += check_document(document.value());
    }
  }
  EXPECT_GT(checked, files.size());
}

// Documents whose keys come from other formats (Kubernetes label maps
// flattened into dotted keys, JSON made from XML, JSON-LD), written for these
// tests: every name they give reads back, and so does the whole text.
TEST(ImportInvariants, NamesFromOtherFormats) {
  std::size_t documents = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(QUORVIL_TEST_DATA) / "names")) {
    SCOPED_TRACE(entry.path().string());
    const json::Value document = read_document(read_file(entry.path()));
    auto messages = import_messages(document);
    const auto pairs = pairs_of(messages, 0);
    ASSERT_GT(pairs.size(), 3u);
    check_document(document);
    // Their cells need no literal: the text parses back to the very messages.
    auto parsed = parser::parse(messages_text(messages));
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.value(), messages);
    ++documents;
  }
  EXPECT_EQ(documents, 3u);
}

// Generated documents in which every label's objects share one shape: a
// random tree of member kinds, every key unique so that labels never mix.
class ShapeGenerator {
 public:
  explicit ShapeGenerator(unsigned seed) : rng_(seed) {}

  struct Shape {
    std::vector<std::pair<std::string, int>> members;  // kind: 0..4 scalars, 5 object, 6 array
    std::vector<Shape> children;                       // per member; used by 5 and 6
  };

  Shape shape(int depth) {
    Shape s;
    int count = pick(1, 5);
    for (int i = 0; i < count; ++i) {
      int kind = depth < 3 ? pick(0, 6) : pick(0, 4);
      s.members.emplace_back("k" + std::to_string(next_key_++), kind);
      s.children.push_back(kind >= 5 ? shape(depth + 1) : Shape{});
    }
    return s;
  }

  json::Value instance(const Shape& s) {
    json::Object object;
    for (std::size_t i = 0; i < s.members.size(); ++i) {
      object.push_back({s.members[i].first, value(s.members[i].second, s.children[i])});
    }
    json::sort_last_wins(object);
    return json::Value(std::move(object));
  }

  json::Value array(const Shape& s, int min, int max) {
    json::Array items;
    int n = pick(min, max);
    for (int i = 0; i < n; ++i) items.push_back(instance(s));
    return json::Value(std::move(items));
  }

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

 private:
  json::Value value(int kind, const Shape& child) {
    switch (kind) {
      case 0:
        return json::Value(static_cast<std::int64_t>(pick(-1000, 1000)));
      case 1:
        return json::Value(pick(-1000, 1000) / 8.0);
      case 2:
        return json::Value("s" + std::to_string(pick(0, 99)));
      case 3:
        return json::Value(pick(0, 1) == 1);
      case 4:
        return json::Value(json::Null{});
      case 5:
        return instance(child);
      default:
        return array(child, 1, 3);
    }
  }

  std::mt19937 rng_;
  int next_key_ = 0;
};

TEST(ImportInvariants, UniformDocumentsGiveFullRowsResolvableIdsAndParseBack) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    ShapeGenerator gen(seed);
    auto item = gen.shape(0);
    json::Object root;
    int form = seed % 3;
    if (form == 0) {  // an API response: metadata around an array of items
      root.push_back({"items", gen.array(item, 1, 6)});
      root.push_back({"page", json::Value(std::int64_t{1})});
      root.push_back({"next", json::Value("p2")});
    } else if (form == 1) {  // a result document
      json::Object result;
      result.push_back({"data", gen.array(item, 1, 6)});
      result.push_back({"status", json::Value("SUCCESS")});
      json::sort_last_wins(result);
      root.push_back({"result", json::Value(std::move(result))});
    } else {  // a manifest
      root.push_back({"apiVersion", json::Value("v1")});
      root.push_back({"kind", json::Value("Thing")});
      root.push_back({"spec", gen.instance(item)});
    }
    json::sort_last_wins(root);

    auto messages = import_messages(json::Value(std::move(root)));
    ASSERT_FALSE(messages.empty());
    std::size_t first = form == 1 ? 1 : 0;
    auto pairs = pairs_of(messages, first);
    for (const Pair& p : pairs) EXPECT_TRUE(uniform(p)) << p.schema->label;
    expect_ids_resolve(pairs);
    if (form == 1) {
      const auto& result = std::get<ast::ResultBlock>(messages[0]);
      for (const auto& row : result.records) EXPECT_EQ(row.size(), result.output_schema.size());
    }
    auto parsed = parser::parse(messages_text(messages));
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.value(), messages);
  }
}

}  // namespace
}  // namespace quorvil::testing
