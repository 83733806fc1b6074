// Throughput of writing messages: the text notation (to_dsl) and the JSON
// encoding of the structured form (append_messages_json), in bytes written.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ast/message.h"
#include "ast/structured_json.h"
#include "serializer/serializer.h"

namespace {

using namespace quorvil;
using ast::AgentMessage;

// A 10,000-row table of five columns: ids, names, mail addresses, amounts and
// an often empty note.
AgentMessage big_data() {
  ast::DataBlock d;
  d.schema_label = "Customer";
  // All 10,000 rows are known up front, so the outer vector is allocated once. Each row still
  // allocates its own cells.
  d.records.reserve(10000);
  for (int i = 0; i < 10000; ++i) {
    std::string n = std::to_string(i);
    // Row 300 has the amount 300 * 37 % 10000 = 1100, written "1100.25", and an empty note, as 300
    // is divisible by 3. Row 4 has "148.25" and a note holding quote marks, which JSON has to
    // escape.
    d.records.push_back({n, "Customer number " + n, "customer" + n + "@example.org",
                         std::to_string(i * 37 % 10000) + ".25",
                         i % 3 == 0 ? "" : "note \"" + n + "\""});
  }
  return d;
}

// One message of each kind, as an exchange with an agent looks.
std::vector<AgentMessage> mix() {
  using ast::DslType;
  using ast::FunctionParam;
  using ast::TypeKind;
  std::vector<AgentMessage> out;
  // The schema goes in ahead of the rows it describes, and the rows below give their cells in this
  // field order.
  out.push_back(ast::SchemaBlock{0,
                                 "City",
                                 {{"id", DslType::of(TypeKind::Int)},
                                  {"name", DslType::of(TypeKind::Str)},
                                  {"country", DslType::reference("Country", "id")},
                                  {"population", DslType::of(TypeKind::Float)}}});
  ast::DataBlock cities{"City", {}};
  for (int i = 0; i < 100; ++i) {
    std::string n = std::to_string(i);
    // For i = 9 the row is "9", "City 9", "2", "9000.5": country ids repeat from 0 to 6.
    cities.records.push_back({n, "City " + n, std::to_string(i % 7), n + "000.5"});
  }
  out.push_back(std::move(cities));
  ast::FunctionsBlock functions;
  for (int i = 0; i < 5; ++i) {
    functions.functions.push_back(
        {"get_weather_" + std::to_string(i),
         "Current weather for a city, with temperature, wind and a short summary",
         {FunctionParam{"city", DslType::of(TypeKind::Str), true},
          FunctionParam{"units", DslType::of(TypeKind::Str), false}},
         {FunctionParam{"temp", DslType::of(TypeKind::Float), false},
          FunctionParam{"city", DslType::reference("City", "id"), false}}});
  }
  out.push_back(std::move(functions));
  out.push_back(
      ast::CallBlock{"get_weather_1", {{"city", "Paris"}, {"units", "metric"}, {"lang", "fr"}}});
  // The records start empty and are filled below, each with one cell per output declared here:
  // temp, then summary.
  ast::ResultBlock result{{FunctionParam{"temp", DslType::of(TypeKind::Float), false},
                           FunctionParam{"summary", DslType::of(TypeKind::Str), false}},
                          {},
                          ast::ResultStatus::Success,
                          std::nullopt};
  for (int i = 0; i < 100; ++i)
    result.records.push_back({std::to_string(i) + ".5", "Sunny, light wind"});
  out.push_back(std::move(result));
  return out;
}

void BM_ToDslBigData(benchmark::State& state) {
  // Built before the loop, so the cost of making the table stays out of the timing.
  AgentMessage message = big_data();
  std::size_t bytes = 0;
  for (auto _ : state) {
    // A new string per iteration, so its allocation is part of what is measured.
    std::string text = serializer::to_dsl(message);
    // Summed over all iterations, because SetBytesProcessed takes the total for the run.
    bytes += text.size();
    // Keeps the compiler from dropping the text as unused.
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ToDslBigData);

void BM_ToDslMix(benchmark::State& state) {
  std::vector<AgentMessage> messages = mix();
  std::size_t bytes = 0;
  for (auto _ : state) {
    // One iteration writes all five messages, so time per iteration covers the whole exchange.
    for (const auto& m : messages) {
      std::string text = serializer::to_dsl(m);
      bytes += text.size();
      benchmark::DoNotOptimize(text.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ToDslMix);

void BM_MessagesJsonBigData(benchmark::State& state) {
  std::vector<AgentMessage> messages{big_data()};
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Declared inside the loop so that it starts empty and json.size() counts this iteration's
    // output alone.
    std::string json;
    ast::append_messages_json(json, messages);
    bytes += json.size();
    benchmark::DoNotOptimize(json.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_MessagesJsonBigData);

void BM_MessagesJsonMix(benchmark::State& state) {
  std::vector<AgentMessage> messages = mix();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string json;
    // The whole list goes through one call, where BM_ToDslMix makes one call and one string per
    // message.
    ast::append_messages_json(json, messages);
    bytes += json.size();
    benchmark::DoNotOptimize(json.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_MessagesJsonMix);

}  // namespace
