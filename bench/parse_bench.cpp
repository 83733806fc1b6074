// Parser throughput on generated texts.
#include <benchmark/benchmark.h>

#include <string>

#include "parser/parser.h"

namespace {

std::string num(long long n) { return std::to_string(n); }

// A schema and one data block of `rows` records under 8 fields. `gap` goes
// around every cell, to measure texts that need real trimming.
std::string data_text(int rows, const std::string& gap) {
  static const char* const kCities[] = {"Paris", "Oslo", "Lima", "Kyoto", "Quito", "Accra", "Perth", "Bern"};
  std::string text = "[SCHEMA:Row]\nid:int|name:str|score:float|city:str|age:int|ratio:float|tag:str|team:@Team.id\n[DATA]\n";
  for (int i = 0; i < rows; ++i) {
    // Row 1 reads 100001|user_1|1.1|Oslo|19|0.1|t1|1. In each fifth row, starting with row 0, the
    // tag cell is "_" instead.
    const std::string cells[] = {num(100000 + i),         "user_" + num(i % 977),   num(i % 100) + "." + num(i % 97),
                                 kCities[i % 8],          num(18 + i % 60),         "0." + num(i % 1000),
                                 i % 5 == 0 ? "_" : "t" + num(i % 13), num(i % 40)};
    for (int c = 0; c < 8; ++c) {
      if (c > 0) text += '|';
      // The gap goes on both sides of a cell, inside the separators: with " " a row starts "
      // 100001 | user_1 |".
      text += gap;
      text += cells[c];
      text += gap;
    }
    text += '\n';
  }
  return text;
}

// Functions, call and result blocks repeated up to about `bytes`.
std::string exchange_text(std::size_t bytes) {
  std::string text;
  // The size is tested only between rounds, so the last round is written whole and the text may
  // pass `bytes` by less than one round.
  for (int round = 0; text.size() < bytes; ++round) {
    // The round number in the function names keeps them distinct through the text.
    std::string r = num(round);
    text += "[FUNCTIONS]\n";
    text += "[get_weather_" + r + "]\nDESC[Current weather for a city]\nIN[city:str*|units:str|days:int]\n"
            "OUT[temp:float|city:str|station:@Station.id]\n\n";
    text += "[find_user_" + r + "]\nDESC[Looks a user up by name]\nIN[name:str*]\nOUT[id:int|name:str]\n\n";
    text += "[CALL]\n[get_weather_" + r + "]\ncity:Paris\nunits:metric\ndays:3\n\n";
    text += "[RESULT]\n[temp:float|city:str|station:@Station.id]\n";
    // Station numbers continue over the rounds: 0 to 19 in round 0, 20 to 39 in round 1.
    for (int i = 0; i < 20; ++i) text += num(15 + i % 10) + ".5|Paris|" + num(round * 20 + i) + "\n";
    text += "[STATUS:str]\n";
    // Rounds 3, 7, 11 and so on report an error with a message line; the others leave the error
    // block without one.
    text += round % 4 == 3 ? "ERROR\n[ERROR:str]\nStation offline\n" : "SUCCESS\n[ERROR:str]\n";
  }
  return text;
}

// The parsed messages are destroyed at the end of each iteration, so their release is timed too.
void run(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto messages = quorvil::parser::parse(text);
    if (!messages) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(messages);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ParseDataBlock(benchmark::State& state) {
  static const std::string text = data_text(10000, "");
  run(state, text);
}
BENCHMARK(BM_ParseDataBlock);

void BM_ParseDataBlockPaddedCells(benchmark::State& state) {
  // One space on each side of eight cells adds 16 bytes a row, and the throughput counts these
  // bytes as well.
  static const std::string text = data_text(10000, " ");
  run(state, text);
}
BENCHMARK(BM_ParseDataBlockPaddedCells);

void BM_ParseExchangeBlocks(benchmark::State& state) {
  // Takes its target size from the unpadded data block, so both benchmarks parse about the same
  // number of bytes.
  static const std::string text = exchange_text(data_text(10000, "").size());
  run(state, text);
}
BENCHMARK(BM_ParseExchangeBlocks);

}  // namespace
