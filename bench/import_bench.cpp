// From-JSON throughput in MB/s of JSON text in: the whole C entry, and its
// two stages (reading the text into a tape, importing the tape into notation
// text) to show where the time goes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "json/import.h"
#include "json_codec/tape_reader.h"
#include "quorvil.h"

namespace {

// Builds one "items" array of `count` flat records, eight fields each. The fixed seed makes each
// run of one build time the same text.
std::string flat_items(int count) {
  std::mt19937 rng(7);
  static const char* names[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot"};
  static const char* cities[] = {"Oslo", "Lima", "Pune", "Kyiv", "Bern"};
  std::string out = R"({"items":[)";
  for (int i = 0; i < count; ++i) {
    if (i) out += ',';
    out += R"({"id":)" + std::to_string(i + 1);
    out += R"(,"qty":)" + std::to_string(rng() % 1000);
    // The cast comes before the subtraction because the generator's result is unsigned: 5 - 100000
    // would wrap to a huge number. Ranks run from -100000 to 99999.
    out += R"(,"rank":)" + std::to_string(static_cast<int>(rng() % 200000) - 100000);
    // to_string writes six decimals, so the cut sets the length: 999.99 becomes "999.990000", then
    // "999.990", while 5.25 ends as "5.25000".
    out += R"(,"price":)" + std::to_string(rng() % 100000 / 100.0).substr(0, 7);
    out += R"(,"score":)" + std::to_string(static_cast<double>(rng() % 1000000) / 1e4).substr(0, 7);
    out += R"(,"name":")" + std::string(names[rng() % 6]) + "_" + std::to_string(rng() % 100) + '"';
    out += R"(,"city":")" + std::string(cities[rng() % 5]) + '"';
    out += R"(,"code":"C)" + std::to_string(rng() % 100000) + R"("})";
  }
  out += "]}";
  return out;
}

// Builds orders that each hold a customer object and an array of item objects, so the import meets
// nesting at two levels. Customer name and email are drawn separately, so equal names need not
// share an email.
std::string nested_orders(int count) {
  std::mt19937 rng(11);
  std::string out = R"({"page":1,"total":)" + std::to_string(count) + R"(,"orders":[)";
  // Runs on across orders, so no sku repeats in the document.
  int item_id = 0;
  for (int i = 0; i < count; ++i) {
    if (i) out += ',';
    out += R"({"ID":)" + std::to_string(100000 + i);
    out += R"(,"status":"shipped","total":)" + std::to_string(rng() % 100000 / 100.0).substr(0, 6);
    out += R"(,"customer":{"name":"Customer )" + std::to_string(rng() % 5000) + R"(","email":"c)" +
           std::to_string(rng() % 5000) + R"(@example.com","tier":)" + std::to_string(rng() % 4) +
           "}";
    out += R"(,"items":[)";
    // Three to five items per order.
    int lines = 3 + static_cast<int>(rng() % 3);
    for (int j = 0; j < lines; ++j) {
      if (j) out += ',';
      out += R"({"sku":"SKU-)" + std::to_string(++item_id) + R"(","qty":)" +
             std::to_string(1 + rng() % 9) + R"(,"price":)" +
             std::to_string(rng() % 10000 / 100.0).substr(0, 5) + "}";
    }
    out += "]}";
  }
  out += "]}";
  return out;
}

// Built on the first call and kept for the benchmarks that share it. The call is an argument of
// the run functions, so generation ends before their timing loops start.
const std::string& flat_doc() {
  static const std::string doc = flat_items(10000);
  return doc;
}

const std::string& orders_doc() {
  static const std::string doc = nested_orders(2000);
  return doc;
}

// Times the C entry together with the release of its result, since the free sits inside the loop.
void run_entry(benchmark::State& state, const std::string& doc) {
  for (auto _ : state) {
    char* out = quorvil_from_json(doc.c_str());
    if (out == nullptr) {
      state.SkipWithError("quorvil_from_json returned null");
      // SkipWithError does not leave the loop by itself, so the break is needed to keep the null
      // from being used.
      break;
    }
    benchmark::DoNotOptimize(out);
    quorvil_free_string(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
  state.counters["doc_bytes"] = static_cast<double>(doc.size());
}

// The tape is made anew in each iteration, so its construction and destruction count towards the
// read stage.
void run_read(benchmark::State& state, const std::string& doc) {
  for (auto _ : state) {
    quorvil::json::Tape tape(doc);
    if (!quorvil::json::read_tape(doc, tape)) {
      state.SkipWithError("document does not read");
      break;
    }
    benchmark::DoNotOptimize(tape);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

// Reads the tape once, outside the timing, and imports that same tape in each iteration.
// Throughput still counts bytes of JSON text, which keeps the figures comparable with the other
// two runners.
void run_import(benchmark::State& state, const std::string& doc) {
  quorvil::json::Tape tape(doc);
  if (!quorvil::json::read_tape(doc, tape)) {
    state.SkipWithError("document does not read");
    return;
  }
  for (auto _ : state) {
    auto imported = quorvil::json::import_document(tape, quorvil::json::import_budget(doc.size()));
    if (!imported) {
      state.SkipWithError("document does not import");
      break;
    }
    // The import reports its size first and then writes into a buffer of that length. Allocating
    // and zero-filling the buffer are part of the measured time.
    std::string out(imported.value().size(), '\0');
    imported.value().write(out.data());
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

void BM_FromJson_Flat10k(benchmark::State& s) { run_entry(s, flat_doc()); }
void BM_FromJson_Orders2k(benchmark::State& s) { run_entry(s, orders_doc()); }
void BM_FromJsonStage_Read_Flat10k(benchmark::State& s) { run_read(s, flat_doc()); }
void BM_FromJsonStage_Read_Orders2k(benchmark::State& s) { run_read(s, orders_doc()); }
void BM_FromJsonStage_Import_Flat10k(benchmark::State& s) { run_import(s, flat_doc()); }
void BM_FromJsonStage_Import_Orders2k(benchmark::State& s) { run_import(s, orders_doc()); }

BENCHMARK(BM_FromJson_Flat10k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FromJson_Orders2k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FromJsonStage_Read_Flat10k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FromJsonStage_Read_Orders2k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FromJsonStage_Import_Flat10k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FromJsonStage_Import_Orders2k)->Unit(benchmark::kMicrosecond);

}  // namespace
