// Text in the notation to the JSON document: the whole quorvil_to_json path
// (parse, to_json, compact write, copy out) on a flat table and on a parent
// table with child records nested by a link field, plus the document build
// alone. Throughput is counted in bytes of input text.

#include <benchmark/benchmark.h>

#include <string>

#include "json_tree/export_tree.h"
#include "parser/parser.h"
#include "quorvil.h"

namespace {

std::string flat_table(int records) {
  std::string text = "[SCHEMA:Customer]\nID:int|name:str|email:str|score:float|tags:any\n[DATA]\n";
  for (int i = 0; i < records; ++i) {
    std::string n = std::to_string(i);
    text += n + "|Customer " + n + "|c" + n + "@example.org|" + std::to_string(i % 100) + ".5|[\"a\",\"b\"]\n";
  }
  return text;
}

// Children are written in an order unrelated to their parents, so that
// finding them relies on the link index and not on locality.
std::string customers_with_orders(int customers, int orders) {
  std::string text = "[SCHEMA:Customer]\nID:int|name:str|city:str\n[DATA]\n";
  for (int i = 0; i < customers; ++i) {
    std::string n = std::to_string(i);
    text += n + "|Customer " + n + "|City " + std::to_string(i % 50) + "\n";
  }
  text += "\n[SCHEMA:Order]\nID:int|@Customer.ID:int|item:str|total:float\n[DATA]\n";
  for (int o = 0; o < orders; ++o) {
    int customer = static_cast<int>((static_cast<long long>(o) * 7919) % customers);
    text += std::to_string(o) + "|" + std::to_string(customer) + "|item " + std::to_string(o % 97) + "|" +
            std::to_string(o % 1000) + ".25\n";
  }
  return text;
}

void run_to_json(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    char* out = quorvil_to_json(text.c_str());
    if (out == nullptr) {
      state.SkipWithError("quorvil_to_json returned null");
      break;
    }
    benchmark::DoNotOptimize(out);
    quorvil_free_string(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void BM_ToJsonFlat10k(benchmark::State& state) {
  static const std::string text = flat_table(10000);
  run_to_json(state, text);
}
BENCHMARK(BM_ToJsonFlat10k)->Unit(benchmark::kMillisecond);

void BM_ToJsonCustomersOrders10k30k(benchmark::State& state) {
  static const std::string text = customers_with_orders(10000, 30000);
  run_to_json(state, text);
}
BENCHMARK(BM_ToJsonCustomersOrders10k30k)->Unit(benchmark::kMillisecond);

// Ten times the tables: time per byte should stay the same (linear).
void BM_ToJsonCustomersOrders100k300k(benchmark::State& state) {
  static const std::string text = customers_with_orders(100000, 300000);
  run_to_json(state, text);
}
BENCHMARK(BM_ToJsonCustomersOrders100k300k)->Unit(benchmark::kMillisecond);

// The document build alone, on parsed messages.
void BM_ExportOnlyCustomersOrders10k30k(benchmark::State& state) {
  static const std::string text = customers_with_orders(10000, 30000);
  auto parsed = quorvil::parser::parse(text);
  if (!parsed) {
    state.SkipWithError("does not parse");
    return;
  }
  for (auto _ : state) {
    quorvil::json::Value document = quorvil::json::to_json(parsed.value());
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ExportOnlyCustomersOrders10k30k)->Unit(benchmark::kMillisecond);

}  // namespace
