// Cost of composing entries from a seeded source, without any output.
#include <benchmark/benchmark.h>

#include <string>

#include "generator/entry_composer.hpp"
#include "generator/generator_state.hpp"
#include "generator/random_source.hpp"

namespace {

void ComposeEntry(benchmark::State& state) {
  quorvex::RandomSource source(0x42280000);
  quorvex::GeneratorState draws(source);
  std::size_t bytes = 0;
  std::string entry;  // reused, as the program does
  for (auto _ : state) {
    quorvex::compose_entry(draws, entry);
    bytes += entry.size();
    benchmark::DoNotOptimize(entry);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(ComposeEntry);

void RandomDraw(benchmark::State& state) {
  quorvex::RandomSource source(42);
  double sum = 0;
  for (auto _ : state) benchmark::DoNotOptimize(sum += source.random_draw());
}
BENCHMARK(RandomDraw);

}  // namespace

BENCHMARK_MAIN();
