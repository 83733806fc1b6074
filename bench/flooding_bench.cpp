// Hash flooding through the C face: documents whose keys or cells all share
// one value under an unkeyed hash (tests/cpp/colliding_keys.h) against the same
// documents with random keys of the same length. With tables keyed by a
// secret the two cost the same; with an unkeyed hash every lookup of the
// colliding document walks one chain, and its time grows with the square of
// the keys. After the runs, a table gives colliding time over random time
// per table, with the library's target.
//
//   quorvil_flooding_bench [google benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "colliding_keys.h"
#include "quorvil.h"

namespace {

using quorvil::testing::colliding_keys;
using quorvil::testing::OldCellHash;
using quorvil::testing::random_keys;
using quorvil::testing::StdHash;

constexpr std::size_t kKeys = 16384;
constexpr double kTargetRatio = 3.0;

// A record group whose second element carries every key: the group's fields
// are collected over its elements, each key looked up in the group's table.
std::string import_group_document(const std::vector<std::string>& keys) {
  std::string doc = R"({"r":[{"x":0},{)";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) doc += ',';
    doc += '"' + keys[i] + R"(":0)";
  }
  return doc + "}]}";
}

// Two nested records of label "c", the first with one field, the second
// with every key: it differs from the schema, so each key is looked up in the
// label's field table.
std::string import_fields_document(const std::vector<std::string>& keys) {
  std::string doc = R"({"r":[{"c":{"x":0}},{"c":{)";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) doc += ',';
    doc += '"' + keys[i] + R"(":0)";
  }
  return doc + "}}]}";
}

// One record whose members are objects: each key names a label of its own.
std::string import_labels_document(const std::vector<std::string>& keys) {
  std::string doc = R"({"r":[{)";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) doc += ',';
    doc += '"' + keys[i] + R"(":{"a":0})";
  }
  return doc + "}]}";
}

// A table whose rows hold the keys, and a table whose reference column names
// each of them: the export numbers the first table's cells in its cell table
// and looks every reference up there.
std::string export_cells_notation(const std::vector<std::string>& keys) {
  std::string text = "[SCHEMA:T]\nk:str\n[DATA]\n";
  for (const std::string& key : keys) text += key + '\n';
  text += "\n[SCHEMA:R]\nr:@T.k\n[DATA]\n";
  for (const std::string& key : keys) text += key + '\n';
  return text;
}

template <typename Convert>
void run(benchmark::State& state, const std::string& input, Convert convert) {
  for (auto _ : state) {
    char* out = convert(input.c_str());
    if (out == nullptr) {
      state.SkipWithError("the conversion returned null");
      break;
    }
    benchmark::DoNotOptimize(out);
    quorvil_free_string(out);
  }
  state.counters["input_bytes"] = static_cast<double>(input.size());
}

struct Case {
  const char* table;
  const char* keys;
  std::string input;
  char* (*convert)(const char*);
};

std::vector<Case> cases() {
  const auto std_colliding = colliding_keys<StdHash>(kKeys);
  const auto cell_colliding = colliding_keys<OldCellHash>(kKeys);
  const auto random = random_keys(kKeys);
  return {
      {"import_group", "colliding", import_group_document(std_colliding), quorvil_from_json},
      {"import_group", "random", import_group_document(random), quorvil_from_json},
      {"import_fields", "colliding", import_fields_document(std_colliding), quorvil_from_json},
      {"import_fields", "random", import_fields_document(random), quorvil_from_json},
      {"import_labels", "colliding", import_labels_document(std_colliding), quorvil_from_json},
      {"import_labels", "random", import_labels_document(random), quorvil_from_json},
      {"export_cells", "colliding", export_cells_notation(cell_colliding), quorvil_to_json},
      {"export_cells", "random", export_cells_notation(random), quorvil_to_json},
  };
}

// Keeps the CPU time of each run (the median when runs are repeated).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name != "median") continue;
        medians_.insert(name);
      } else if (medians_.count(name) != 0) {
        continue;
      }
      seconds[name] = run.GetAdjustedCPUTime() * 1e-3;  // the benchmarks count in milliseconds
    }
  }
  std::map<std::string, double> seconds;

 private:
  std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::vector<Case> all = cases();
  for (const Case& c : all) {
    const std::string name = std::string(c.table) + "/" + c.keys;
    benchmark::RegisterBenchmark(name.c_str(), [&c](benchmark::State& state) { run(state, c.input, c.convert); })
        ->Unit(benchmark::kMillisecond);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nHash flooding: %zu keys of %zu bytes colliding under an unkeyed hash, against random keys\n",
              kKeys, quorvil::testing::kKeyBytes);
  std::printf("%-14s %14s %14s %8s  %s\n", "table", "colliding ms", "random ms", "ratio", "target");
  for (std::size_t i = 0; i + 1 < all.size(); i += 2) {
    const std::string table = all[i].table;
    const auto colliding = reporter.seconds.find(table + "/colliding");
    const auto random = reporter.seconds.find(table + "/random");
    if (colliding == reporter.seconds.end() || random == reporter.seconds.end()) continue;
    const double ratio = colliding->second / random->second;
    std::printf("%-14s %14.2f %14.2f %8.2f  <= %.0fx %s\n", table.c_str(), colliding->second * 1e3,
                random->second * 1e3, ratio, kTargetRatio, ratio <= kTargetRatio ? "met" : "MISSED");
  }
  return 0;
}
