// The streamed export against the tree-based export it replaced
// (tests/oracle), on the corpus, the benchmark documents, the fuzz seeds and
// generated documents. Where the oracle's work stayed below its budget, every
// way of writing the document must give the oracle's text byte for byte: the
// C face (parser straight into the text sink), the text sink over a message
// list, and the value tree. Past the budget the two export orders may cut at
// different places; the three ways must still agree and stay bounded.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "colliding_keys.h"
#include "json/export.h"
#include "json/export_cells.h"
#include "json/export_text.h"
#include "json_codec/writer.h"
#include "json_tree/export_tree.h"
#include "json_tree/reader.h"
#include "json_tree/writer.h"
#include "oracle/export.h"
#include "parser/parser.h"
#include "quorvil.h"

namespace quorvil::json {
namespace {

namespace fs = std::filesystem;

struct Freer {
  void operator()(char* p) const { quorvil_free_string(p); }
};

std::optional<std::string> call(char* (*function)(const char*), const std::string& argument) {
  std::unique_ptr<char, Freer> result(function(argument.c_str()));
  if (!result) return std::nullopt;
  return std::string(result.get());
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Tally {
  int within_budget = 0;
  int past_budget = 0;
};

// Compares every way of writing the document of `messages`; `text`, when
// given, is the text they were parsed from, for the C face.
void compare(const std::vector<ast::AgentMessage>& messages, const std::string* text, const std::string& what,
             Tally& tally) {
  oracle::WorkReport work;
  const std::string expected = to_text(oracle::to_json(messages, &work));
  const std::string from_messages = to_json_text(messages);
  const std::string from_tree = to_text(to_json(messages));
  std::optional<std::string> from_text;
  if (text != nullptr && text->find('\0') == std::string::npos) from_text = call(quorvil_to_json, *text);

  if (work.within_budget()) {
    ++tally.within_budget;
    ASSERT_EQ(from_messages, expected) << what;
    ASSERT_EQ(from_tree, expected) << what;
    if (from_text) ASSERT_EQ(*from_text, expected) << what;
    return;
  }
  ++tally.past_budget;
  ASSERT_EQ(from_tree, from_messages) << what;
  if (from_text) ASSERT_EQ(*from_text, from_messages) << what;
  // Bounded like the oracle: the budget is at most 8 times the input plus a
  // constant, and text costs at most 6 bytes a unit of work.
  EXPECT_LT(from_messages.size(), 6 * work.budget + 4096) << what;
}

void compare_text(const std::string& text, const std::string& what, Tally& tally) {
  auto messages = parser::parse(text);
  if (!messages) {
    // A text that does not parse has no document on either side.
    if (text.find('\0') == std::string::npos) EXPECT_FALSE(call(quorvil_to_json, text).has_value()) << what;
    return;
  }
  compare(messages.value(), &text, what, tally);
}

// ---- Documents from files.

std::vector<fs::path> files_under(const fs::path& root) {
  std::vector<fs::path> files;
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(ExportDifferential, NotationOfEveryCorpusDocument) {
  // Each JSON document as the notation that the import makes of it.
  const fs::path source(QUORVIL_SOURCE_DIR);
  const fs::path workplace = source / ".." / "shared" / "corpus";
  std::vector<fs::path> files;
  for (const fs::path& root : {fs::path(QUORVIL_TEST_DATA), source / "bench" / "data", workplace}) {
    for (auto& file : files_under(root)) files.push_back(std::move(file));
  }
  Tally tally;
  int documents = 0;
  for (const fs::path& file : files) {
    // Wrapped in an object too, so that documents whose top is an array or
    // a scalar also import to something.
    const std::string json = read_file(file);
    for (const std::string& document : {json, "{\"doc\":" + json + "}"}) {
      auto notation = call(quorvil_from_json, document);
      if (!notation || notation->empty()) continue;
      ++documents;
      compare_text(*notation, file.string(), tally);
    }
  }
  std::printf("%d documents, %d within the budget, %d past it\n", documents, tally.within_budget, tally.past_budget);
  // The project's own documents alone give a little over 20.
  const bool beside = fs::exists(workplace);
  EXPECT_GT(tally.within_budget, beside ? 60 : 20);
  if (!beside) GTEST_SKIP() << "workplace corpus not present: only the project's own documents were checked";
}

TEST(ExportDifferential, FuzzSeedsAndNotationFiles) {
  const fs::path corpus = fs::path(QUORVIL_SOURCE_DIR) / "fuzz" / "corpus";
  Tally tally;
  for (const char* target : {"to_json_write", "parse_roundtrip", "c_api"}) {
    for (const fs::path& file : files_under(corpus / target)) {
      if (file.extension() == ".txt") compare_text(read_file(file), file.string(), tally);
    }
  }
  EXPECT_GT(tally.within_budget, 20);
}

// ---- Generated documents.

class Generator {
 public:
  explicit Generator(std::uint32_t seed) : random_(seed) {}

  // A text that parses: schemas, data rows as wide as their schema, functions,
  // calls and results, over a few labels that refer to and nest in each other.
  std::string text() {
    std::string out;
    int blocks = pick(1, 10);
    int width = -1;
    for (int b = 0; b < blocks; ++b) {
      switch (pick(0, 11)) {
        case 0:
        case 1:
        case 2:
        case 3: {
          width = pick(1, 5);
          out += "[SCHEMA:" + label() + "]\n";
          for (int f = 0; f < width; ++f) out += (f ? "|" : "") + field_name() + ":" + type_text();
          out += "\n";
          break;
        }
        case 4:
        case 5:
        case 6:
        case 7:
        case 8: {
          out += "[DATA]\n";
          int rows = pick(0, 6);
          for (int r = 0; r < rows; ++r) {
            int cells = width > 0 ? width : pick(1, 3);
            for (int c = 0; c < cells; ++c) out += (c ? "|" : "") + cell(c == 0);
            out += "\n";
          }
          out += "\n";
          break;
        }
        case 9:
          out += "[FUNCTIONS]\n[" + one_of({"f", "g", "call"}) + "]\nDESC[" + one_of({"", "does x", "a \"q\""}) + "]\n";
          out += "IN[" + params(true) + "]\nOUT[" + params(false) + "]\n\n";
          break;
        case 10:
          out += "[CALL]\n[" + one_of({"f", "g"}) + "]\n";
          for (int a = pick(0, 3); a > 0; --a) out += one_of({"x", "y", "Z"}) + ":" + cell(false) + "\n";
          out += "\n";
          break;
        default: {
          out += "[RESULT]\n[" + params(false) + "]\n";
          for (int r = pick(0, 3); r > 0; --r) out += cell(true) + "|" + cell(true) + "\n";
          out += "[STATUS:str]\n" + one_of({"SUCCESS", "ERROR"}) + "\n[ERROR:str]\n" + one_of({"", "bad"}) + "\n\n";
          break;
        }
      }
    }
    return out;
  }

  // Message lists the parser never makes: records wider or narrower than
  // their schema, records without cells, data labels without a schema.
  std::vector<ast::AgentMessage> ragged() {
    std::vector<ast::AgentMessage> messages;
    for (int b = pick(1, 8); b > 0; --b) {
      if (pick(0, 2) == 0) {
        ast::SchemaBlock schema;
        schema.label = label();
        for (int f = pick(0, 4); f > 0; --f) schema.fields.push_back(ast::SchemaField{field_name(), type()});
        messages.emplace_back(std::move(schema));
      } else {
        ast::DataBlock data;
        if (pick(0, 9) > 0) data.schema_label = label();
        for (int r = pick(0, 4); r > 0; --r) {
          ast::Record record;
          for (int c = pick(0, 5); c > 0; --c) record.push_back(cell(c == 1));
          data.records.push_back(std::move(record));
        }
        messages.emplace_back(std::move(data));
      }
    }
    return messages;
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  template <std::size_t N>
  std::string one_of(const char* const (&choices)[N]) {
    return choices[pick(0, static_cast<int>(N) - 1)];
  }

  std::string label() { return one_of({"A", "B", "C", "Ab", "call", "result", "functions"}); }
  std::string field_name() {
    return one_of({"ID", "a", "b", "A", "B", "C", "Ab", "@A.ID", "@B.ID", "@C.x", "@Ab.ID", "@A", "@B.ID.z",
                   "@Ab.A.ID", "@call.ID", "é"});
  }
  std::string type_text() {
    return one_of({"int", "float", "str", "any", "@A.ID", "@B.ID", "@C.ID", "@Ab.ID", "@result.ID"});
  }
  ast::DslType type() {
    switch (pick(0, 5)) {
      case 0:
        return ast::DslType::of(ast::TypeKind::Int);
      case 1:
        return ast::DslType::of(ast::TypeKind::Float);
      case 2:
        return ast::DslType::of(ast::TypeKind::Str);
      default:
        return ast::DslType::reference(label(), "ID");
    }
  }
  std::string params(bool inputs) {
    std::string out;
    for (int p = pick(0, 3); p > 0; --p) {
      if (!out.empty()) out += "|";
      out += one_of({"ID", "a", "b", "a", "@A.ID", "@B", "x y"}) + ":" + type_text();
      if (inputs && pick(0, 1) == 1) out += "*";
    }
    return out;
  }

  // Cells that hit every reading: keys that link records, integers and
  // floats in and out of their written form, JSON literals, strings, arrays
  // and objects, and text that only looks like JSON.
  std::string cell(bool key_like) {
    if (key_like && pick(0, 2) > 0) return one_of({"1", "2", "3", "_", "07", "x"});
    switch (pick(0, 4)) {
      case 0:
        return one_of({"1", "2", "3", "_", "x", "07", "+5", "-0", "-12", "0", "00", "1e3", "9223372036854775807",
                       "9223372036854775808", "-9223372036854775808", "18446744073709551616", "123456789012345678901"});
      case 1:
        return one_of({"2.5", "2.50", "-0.0", "0.0", "1.", ".5", "0.00001", "0.000001", "123456789012345.6",
                       "12345678901234.5", "999999999999999.0", "1000000000000000.0", "1e400", "-1e-400", "NaN",
                       "inf", "-Infinity", "3.14159265358979", "0.1", "1.5E-7", "7.0", "1,5"});
      case 2:
        return one_of({"true", "false", "null", "true ", "nul", "truex", "\"q\"", "\"\\u00e9\\n\"", "\"x",
                       " 12", "12 ", "[1,2.5,\"a\"]", "{\"b\":1,\"a\":[null]}", "{\"a\":1,\"a\":2}", "[", "{}",
                       "[1,2]", "[\"x\",3,[1],null]", "[]", "\"[2,1]\"", "\"[x\""});
      case 3: {
        std::string number = std::to_string(pick(0, 99999));
        if (pick(0, 1) == 1) number += "." + std::to_string(pick(0, 999));
        return pick(0, 3) == 0 ? "-" + number : number;
      }
      default:
        return one_of({"Ann", "Bo Lee", "a\\b", "tab\there", "é", "日本", "x\"y", "2024-01-02"});
    }
  }

  std::mt19937 random_;
};

TEST(ExportDifferential, GeneratedTexts) {
  Tally tally;
  for (std::uint32_t seed = 1; seed <= 6000; ++seed) {
    const std::string text = Generator(seed).text();
    compare_text(text, "seed " + std::to_string(seed) + ":\n" + text, tally);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(tally.within_budget, 5000);
}

TEST(ExportDifferential, GeneratedRaggedMessageLists) {
  Tally tally;
  for (std::uint32_t seed = 1; seed <= 4000; ++seed) {
    compare(Generator(seed).ragged(), nullptr, "seed " + std::to_string(seed), tally);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(tally.within_budget, 3900);
}

TEST(ExportDifferential, DocumentsPastTheBudgetAgreeAcrossSinks) {
  // Fan-in to a wide record (by references or through one list of keys) and
  // doubling reference chains spend the budget long before the document is
  // complete.
  Tally tally;
  for (int wide : {1000, 50000}) {
    std::string text = "[SCHEMA:Big]\nID:int|blob:str\n[DATA]\n1|" + std::string(static_cast<std::size_t>(wide), 'x') +
                       "\n\n[SCHEMA:Ref]\nb:@Big.ID|c:@Big.ID\n[DATA]\n";
    for (int i = 0; i < 300; ++i) text += "1|1\n";
    compare_text(text, "fan-in", tally);
  }
  std::string listed = "[SCHEMA:Big]\nID:int|blob:str\n[DATA]\n1|" + std::string(50000, 'x') +
                       "\n\n[SCHEMA:Ref]\nID:int|b:@Big.ID\n[DATA]\n1|[1";
  for (int i = 0; i < 300; ++i) listed += ",1";
  compare_text(listed + "]\n", "fan-in through a list", tally);
  std::string chain;
  for (int i = 0; i < 30; ++i) {
    const std::string next = "@L" + std::to_string(i + 1) + ".ID";
    chain += "[SCHEMA:L" + std::to_string(i) + "]\nID:int|a:" + next + "|b:" + next + "\n[DATA]\n1|1|1\n\n";
  }
  chain += "[SCHEMA:L30]\nID:int\n[DATA]\n1\n\n[RESULT]\n[x:@L0.ID]\n1\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n";
  compare_text(chain, "doubling chain", tally);
  EXPECT_EQ(tally.past_budget, 4);
}

TEST(ExportDifferential, CellsCollidingUnderAnUnkeyedHash) {
  // Cells that the cell table's former inline hash mapped to one value, as
  // the targets of references and as the first cells of child records.
  Tally tally;
  for (const auto& keys : {testing::colliding_keys<testing::OldCellHash>(2000), testing::random_keys(2000)}) {
    std::string text = "[SCHEMA:T]\nk:str|n:int\n[DATA]\n";
    for (std::size_t i = 0; i < keys.size(); ++i) text += keys[i] + "|" + std::to_string(i) + "\n";
    text += "\n[SCHEMA:R]\nr:@T.k\n[DATA]\n";
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) text += *key + "\n";
    text += "\n[SCHEMA:C]\n@T.k:str|v:int\n[DATA]\n";
    for (std::size_t i = 0; i < keys.size(); i += 3) text += keys[i] + "|" + std::to_string(i) + "\n";
    compare_text(text, "colliding cells", tally);
  }
  EXPECT_EQ(tally.within_budget, 2);
}

TEST(ExportDifferential, LinesTooLongForCellSpansFoundThroughTheTables) {
  // Records whose lines are cut into cells again whenever they are read:
  // more of them than are looked up by reading in turn, so that references
  // and child links go through the tables, which read their texts back from
  // these records. Keys of several spellings ("07", "7") stay distinct.
  const std::string blob(70000, 'x');
  std::string text = "[SCHEMA:Q]\nID:str|blob:str\n[DATA]\n";
  for (int i = 1; i <= 12; ++i) text += (i == 7 ? "07" : std::to_string(i)) + "|" + blob + "\n";
  text += "\n[SCHEMA:P]\nID:int|blob:str\n[DATA]\n";
  for (int i = 1; i <= 10; ++i) text += std::to_string(i) + "|" + blob + "\n";
  text += "\n[SCHEMA:C]\n@P.ID:int|q:@Q.ID|note:str\n[DATA]\n";
  for (int i = 0; i < 30; ++i) text += std::to_string(i % 11 + 1) + "|" + std::to_string(i % 13 + 1) + "|" + blob + "\n";
  Tally tally;
  compare_text(text, "long lines", tally);
  EXPECT_EQ(tally.within_budget, 1);
}

TEST(ExportDifferential, KeysNumberedInOrderAndKeysThatAlmostAre) {
  // Records numbered 0, 1, 2, ... or from any base are looked up by their
  // number, and child records whose link cells are numbers by theirs; a
  // table that breaks the pattern anywhere (a repeat, a gap, "07" beside 7,
  // an empty cell, a number past 18 digits) is hashed instead. Keys that
  // only read as the same number ("07", "+7", "-0", "7.0", " 7" in a list)
  // name no numbered record.
  auto numbers = [](std::uint64_t first, int count) {
    std::vector<std::string> cells;
    for (int i = 0; i < count; ++i) cells.push_back(std::to_string(first + static_cast<std::uint64_t>(i)));
    return cells;
  };
  auto with = [](std::vector<std::string> cells, std::size_t at, const std::string& cell) {
    cells[at] = cell;
    return cells;
  };
  auto appended = [](std::vector<std::string> cells, const std::string& cell) {
    cells.push_back(cell);
    return cells;
  };
  std::vector<std::string> descending = numbers(1, 20);
  std::reverse(descending.begin(), descending.end());
  std::vector<std::string> gap = numbers(1, 20);
  gap.erase(gap.begin() + 10);
  gap.push_back("21");
  const std::vector<std::pair<const char*, std::vector<std::string>>> parents = {
      {"from 1", numbers(1, 20)},
      {"from 0", numbers(0, 20)},
      {"from 100", numbers(100, 20)},
      {"a repeat after the run", appended(numbers(1, 20), "5")},
      {"07 in place of 7", with(numbers(1, 20), 6, "07")},
      {"an empty first cell", with(numbers(1, 20), 3, "_")},
      {"a gap", gap},
      {"descending", descending},
      {"up to the 18-digit limit", numbers(999999999999999990ull, 10)},
      {"past the 18-digit limit", numbers(999999999999999995ull, 10)},
      {"past 32 bits", numbers(100000000000000000ull, 12)},
  };
  const std::vector<std::pair<const char*, std::vector<std::string>>> links = {
      {"numbered, in runs", {"1", "1", "1", "2", "2", "3", "7", "7", "20", "0", "100", "119", "21"}},
      {"numbered, interleaved", {"3", "1", "3", "2", "1", "3", "5", "9", "5", "1", "7", "2", "4"}},
      {"numbers too far apart", {"1", "2", "1000000", "2", "1", "7", "1", "2", "3", "2", "1", "5", "6"}},
      {"07 beside 7", {"7", "07", "7", "1", "07", "2", "1", "7", "3", "4", "5", "6", "8"}},
      {"words and an empty cell", {"a", "a", "b", "a", "_", "b", "c", "c", "a", "1", "1", "2", "x"}},
      {"past 32 bits, close together",
       {"100000000000000000", "100000000000000000", "100000000000000003", "100000000000000001", "100000000000000011",
        "100000000000000002", "100000000000000001", "100000000000000000", "100000000000000007", "100000000000000004",
        "100000000000000005", "100000000000000006", "100000000000000008"}},
      {"big numbers", {"999999999999999999", "999999999999999990", "999999999999999999", "1000000000000000000",
                       "1000000000000000000", "999999999999999995", "1", "2", "3", "4", "5", "6", "7"}},
  };
  const std::string references =
      "1\n7\n07\n+7\n0\n-0\n7.0\n20\n21\n100\n119\n999999999999999999\n1000000000000000000\n"
      "[1,7,\"7\",\"07\",\" 7\",20,21,0,-0]\n";
  Tally tally;
  for (const auto& [parent_name, parent_cells] : parents) {
    for (const auto& [link_name, link_cells] : links) {
      std::string text = "[SCHEMA:P]\nID:int|v:str\n[DATA]\n";
      for (std::size_t i = 0; i < parent_cells.size(); ++i) text += parent_cells[i] + "|p" + std::to_string(i) + "\n";
      text += "\n[SCHEMA:C]\nID:int|@P.ID:int\n[DATA]\n";
      for (std::size_t i = 0; i < link_cells.size(); ++i) text += std::to_string(i) + "|" + link_cells[i] + "\n";
      text += "\n[SCHEMA:R]\nr:@P.ID\n[DATA]\n" + references;
      compare_text(text, std::string(parent_name) + ", links " + link_name + ":\n" + text, tally);
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_EQ(tally.within_budget, static_cast<int>(parents.size() * links.size()));
}

// ---- Numbers copied in their written form.

TEST(ExportDifferential, WrittenFloatsReadBackToTheirOwnText) {
  // Whatever write_float writes in plain notation with at most 15 digits is
  // recognised, and every recognised text is what write_float writes.
  std::mt19937_64 random(7);
  auto check = [](std::string_view text) {
    if (!is_written_float(text)) return;
    double value = std::strtod(std::string(text).c_str(), nullptr);
    std::string written;
    append_float(written, value);
    ASSERT_EQ(written, text);
  };
  int recognised = 0;
  for (int i = 0; i < 200000; ++i) {
    double value;
    switch (i % 3) {
      case 0: {  // short decimals over the whole plain range
        const double scale = std::pow(10.0, static_cast<int>(random() % 21) - 6);
        value = static_cast<double>(random() % 100000000) / 1000.0 * scale;
        break;
      }
      case 1: {  // any bit pattern
        std::uint64_t bits = random();
        std::memcpy(&value, &bits, sizeof value);
        break;
      }
      default:
        value = static_cast<double>(random() % 1000000) / 100.0;
        break;
    }
    if (random() % 2 == 0) value = -value;
    std::string written;
    append_float(written, value);
    if (!std::isfinite(value)) continue;
    check(written);
    if (is_written_float(written)) ++recognised;
    // Texts one step from the written form: a digit more, a zero more.
    check(written + "1");
    check(written + "0");
  }
  EXPECT_GT(recognised, 100000);
  for (const char* text : {"0.0", "-0.0", "1.0", "0.00001", "999999999999999.0", "100000000000000.0",
                           "0.123456789012345", "-12345.6789"}) {
    EXPECT_TRUE(is_written_float(text)) << text;
    check(text);
  }
  for (const char* text : {"1", "1.", ".5", "01.5", "1.50", "+1.5", "0.000001", "1000000000000000.0",
                           "0.1234567890123456", "1234567890123456.0", "1e5", "1.0e5", "-", "-.5", ""}) {
    EXPECT_FALSE(is_written_float(text)) << text;
  }
}

}  // namespace
}  // namespace quorvil::json
