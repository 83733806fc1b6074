// The four C conversions side by side with RapidJSON on the same documents,
// in one process, so that the ratios hold from one machine to the next.
//
// Per data set in QUORVIL_BENCH_DATA: the JSON text as stored, and the
// notation text that quorvil_from_json makes of it (computed here, at start).
// MB/s is decimal megabytes of each operation's own text: the notation for
// parse and to_json, the JSON for from_json and the RapidJSON runs, the
// notation written for serialize, the JSON written for the RapidJSON write,
// the messages' JSON for their RapidJSON parse and write.
// A ratio compares CPU times per document (this machine is shared, and the
// first touch of fresh memory is system time of the process): above 1 means
// quorvil takes less time to do its job on the document than RapidJSON takes
// to do the reference job.

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <sys/resource.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ast/structured_json.h"
#include "json/import.h"
#include "json_tree/reader.h"
#include "oracle/tree_import.h"
#include "quorvil.h"

#ifndef QUORVIL_BENCH_DATA
#error "QUORVIL_BENCH_DATA must name the folder of the benchmark documents"
#endif

namespace {

struct DataSet {
  std::string name;
  std::string json;
  std::string notation;
  // One structured-form JSON text per message of the notation.
  std::vector<std::string> messages;
  // Where the messages came from: the parse of the notation, or (when the
  // notation does not parse back) the import itself.
  const char* messages_from = "quorvil_parse";
  bool notation_parses = false;
};

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string take(char* result) {
  std::string text = result != nullptr ? std::string(result) : std::string();
  quorvil_free_string(result);
  return text;
}

std::string write_json(const rapidjson::Value& value) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  value.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

// Splits a JSON array of messages into one JSON text per message.
std::vector<std::string> split_messages(const std::string& array_json) {
  rapidjson::Document doc;
  doc.Parse(array_json.c_str(), array_json.size());
  std::vector<std::string> out;
  if (doc.HasParseError() || !doc.IsArray()) return out;
  for (const auto& message : doc.GetArray()) out.push_back(write_json(message));
  return out;
}

std::optional<DataSet> load(const std::string& name) {
  auto json = read_file(std::string(QUORVIL_BENCH_DATA) + "/" + name + ".json");
  if (!json) {
    std::fprintf(stderr, "cannot read %s/%s.json\n", QUORVIL_BENCH_DATA, name.c_str());
    return std::nullopt;
  }
  DataSet set;
  set.name = name;
  set.json = std::move(*json);
  char* notation = quorvil_from_json(set.json.c_str());
  if (notation == nullptr) {
    std::fprintf(stderr, "%s: quorvil_from_json returned null\n", name.c_str());
    return std::nullopt;
  }
  set.notation = take(notation);
  char* parsed = quorvil_parse(set.notation.c_str());
  set.notation_parses = parsed != nullptr;
  if (set.notation_parses) {
    set.messages = split_messages(take(parsed));
  } else {
    // Names the notation cannot carry back (a key holding ":" or a line
    // break) make text that does not parse; the imported messages still
    // serialize.
    set.messages_from = "the import";
    auto document = quorvil::json::read(set.json);
    if (document) {
      std::string array;
      quorvil::ast::append_messages_json(
          array,
          quorvil::json::oracle::from_json(document.value(), quorvil::json::import_budget(set.json.size()))
              .value());
      set.messages = split_messages(array);
    }
  }
  return set;
}

std::int64_t total_size(const std::vector<std::string>& texts) {
  std::int64_t size = 0;
  for (const auto& text : texts) size += static_cast<std::int64_t>(text.size());
  return size;
}

long minor_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Page faults per call: memory handed back to the kernel and taken again on
// the next call costs more here than most of the work.
class FaultCount {
 public:
  FaultCount() : start_(minor_faults()) {}
  void report(benchmark::State& state) const {
    state.counters["faults"] = benchmark::Counter(static_cast<double>(minor_faults() - start_),
                                                  benchmark::Counter::kAvgIterations);
  }

 private:
  long start_;
};

void set_rate(benchmark::State& state, std::int64_t bytes_per_call) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes_per_call);
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes_per_call) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

// Runs a string-in, string-out C function on `input` per iteration.
template <typename Fn>
void run_c(benchmark::State& state, Fn fn, const std::string& input) {
  const FaultCount faults;
  for (auto _ : state) {
    char* out = fn(input.c_str());
    if (out == nullptr) {
      state.SkipWithError("null result");
      return;
    }
    benchmark::DoNotOptimize(out);
    quorvil_free_string(out);
  }
  faults.report(state);
  set_rate(state, static_cast<std::int64_t>(input.size()));
}

void register_set(const DataSet& set) {
  const DataSet* s = &set;
  const std::string prefix = set.name + "/";
  if (set.notation_parses) {
    benchmark::RegisterBenchmark((prefix + "quorvil_parse").c_str(), [s](benchmark::State& state) {
      run_c(state, quorvil_parse, s->notation);
    });
    benchmark::RegisterBenchmark((prefix + "quorvil_to_json").c_str(), [s](benchmark::State& state) {
      run_c(state, quorvil_to_json, s->notation);
    });
  }
  if (!set.messages.empty()) {
    benchmark::RegisterBenchmark((prefix + "quorvil_serialize").c_str(), [s](benchmark::State& state) {
      std::int64_t written = 0;
      const FaultCount faults;
      for (auto _ : state) {
        written = 0;
        for (const std::string& message : s->messages) {
          char* out = quorvil_serialize(message.c_str());
          if (out == nullptr) {
            state.SkipWithError("null result");
            return;
          }
          written += static_cast<std::int64_t>(std::char_traits<char>::length(out)) + 1;
          quorvil_free_string(out);
        }
      }
      faults.report(state);
      set_rate(state, written);
    });
    // The reference for serialize: each message's JSON parsed and written
    // back, the same texts quorvil_serialize reads.
    benchmark::RegisterBenchmark((prefix + "rapidjson_messages").c_str(), [s](benchmark::State& state) {
      std::int64_t read = 0;
      const FaultCount faults;
      for (auto _ : state) {
        read = 0;
        for (const std::string& message : s->messages) {
          rapidjson::Document doc;
          doc.Parse(message.c_str(), message.size());
          rapidjson::StringBuffer buffer;
          rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
          doc.Accept(writer);
          benchmark::DoNotOptimize(buffer.GetString());
          read += static_cast<std::int64_t>(message.size());
        }
      }
      faults.report(state);
      set_rate(state, read);
    });
  }
  benchmark::RegisterBenchmark((prefix + "quorvil_from_json").c_str(), [s](benchmark::State& state) {
    run_c(state, quorvil_from_json, s->json);
  });
  benchmark::RegisterBenchmark((prefix + "rapidjson_parse").c_str(), [s](benchmark::State& state) {
    const FaultCount faults;
    for (auto _ : state) {
      rapidjson::Document doc;
      doc.Parse(s->json.c_str(), s->json.size());
      if (doc.HasParseError()) {
        state.SkipWithError("RapidJSON parse error");
        return;
      }
      benchmark::DoNotOptimize(doc);
    }
    faults.report(state);
    set_rate(state, static_cast<std::int64_t>(s->json.size()));
  });
  benchmark::RegisterBenchmark((prefix + "rapidjson_write").c_str(), [s](benchmark::State& state) {
    rapidjson::Document doc;
    doc.Parse(s->json.c_str(), s->json.size());
    std::int64_t written = 0;
    const FaultCount faults;
    for (auto _ : state) {
      rapidjson::StringBuffer buffer;
      rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
      doc.Accept(writer);
      written = static_cast<std::int64_t>(buffer.GetSize());
      benchmark::DoNotOptimize(buffer.GetString());
    }
    faults.report(state);
    set_rate(state, written);
  });
  benchmark::RegisterBenchmark((prefix + "rapidjson_parse_write").c_str(), [s](benchmark::State& state) {
    const FaultCount faults;
    for (auto _ : state) {
      rapidjson::Document doc;
      doc.Parse(s->json.c_str(), s->json.size());
      rapidjson::StringBuffer buffer;
      rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
      doc.Accept(writer);
      benchmark::DoNotOptimize(buffer.GetString());
    }
    faults.report(state);
    set_rate(state, static_cast<std::int64_t>(s->json.size()));
  });
}

// Keeps the CPU time per iteration of every run (the median when runs are
// repeated) and its MB/s, for the closing table.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      const std::string name = run.run_name.function_name;
      if (median || time_.count(name) == 0) {
        time_[name] = run.GetAdjustedCPUTime();
        auto rate = run.counters.find("MB/s");
        if (rate != run.counters.end()) mbps_[name] = rate->second.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void print_table(const std::vector<DataSet>& sets) const {
    struct Row {
      const char* op;
      const char* reference;
    };
    static const Row kRows[] = {
        {"quorvil_parse", "rapidjson_parse"},
        {"quorvil_serialize", "rapidjson_messages"},
        {"quorvil_to_json", "rapidjson_parse_write"},
        {"quorvil_from_json", "rapidjson_parse"},
        {"rapidjson_parse", nullptr},
        {"rapidjson_write", nullptr},
        {"rapidjson_parse_write", nullptr},
        {"rapidjson_messages", nullptr},
    };
    std::printf("\n%-14s %-22s %10s %10s  %s\n", "data", "operation", "MB/s", "ratio", "reference");
    for (const DataSet& set : sets) {
      for (const Row& row : kRows) {
        const std::string name = set.name + "/" + row.op;
        auto rate = mbps_.find(name);
        if (rate == mbps_.end()) continue;
        std::printf("%-14s %-22s %10.1f", set.name.c_str(), row.op, rate->second);
        auto mine = time_.find(name);
        auto ref = row.reference != nullptr ? time_.find(set.name + "/" + row.reference) : time_.end();
        if (ref != time_.end() && mine != time_.end() && mine->second > 0) {
          std::printf(" %10.2f  %s", ref->second / mine->second, row.reference);
        }
        std::printf("\n");
      }
    }
    std::printf("ratio: the reference's time per document over quorvil's (above 1: quorvil is faster)\n");
  }

 private:
  std::map<std::string, double> time_;
  std::map<std::string, double> mbps_;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<DataSet> sets;
  for (const char* name : {"flat", "nested", "twitter", "citm_catalog", "canada"}) {
    auto set = load(name);
    if (!set) return 1;
    sets.push_back(std::move(*set));
  }
  for (const DataSet& set : sets) {
    std::fprintf(stderr, "%s: JSON %zu bytes, notation %zu bytes, %zu messages (from %s)%s\n", set.name.c_str(),
                 set.json.size(), set.notation.size(), set.messages.size(), set.messages_from,
                 set.notation_parses ? "" : "; the notation does not parse back");
    register_set(set);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_table(sets);
  benchmark::Shutdown();
  return 0;
}
