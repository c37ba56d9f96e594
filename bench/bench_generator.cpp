// Cost of composing entries from a seeded source, and of showing them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/keys.hpp"
#include "console/screen.hpp"
#include "console/transcript_display.hpp"
#include "generator/entry_composer.hpp"
#include "generator/generator_state.hpp"
#include "generator/random_source.hpp"
#include "terminal/descriptors.hpp"
#include "text/cp437.hpp"
#include "text/number_text.hpp"

namespace {

void ComposeEntry(benchmark::State& state) {
  quorvex::RandomSource source(0x42280000);
  quorvex::GeneratorState draws(source);
  std::size_t bytes = 0;
  quorvex::Text entry;  // reused, as the program does
  for (auto _ : state) {
    quorvex::compose_entry(draws, entry);
    bytes += entry.size();
    benchmark::DoNotOptimize(entry);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(ComposeEntry);

// The whole numbers entries hold, against the general conversion of a
// number with a fraction: what the whole-number fast path saves.
void NumberText(benchmark::State& state) {
  const float value = state.range(0) == 0 ? 1950.0f : 1950.5f;
  std::string text;
  for (auto _ : state) {
    text.clear();
    quorvex::append_number_text(text, value);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(NumberText)->Arg(0)->Arg(1);

// The glyphs of an entry's text for the screen, as the displays convert it.
void EntryGlyphs(benchmark::State& state) {
  quorvex::RandomSource source(0x42280000);
  quorvex::GeneratorState draws(source);
  quorvex::Text composed;
  quorvex::compose_entry(draws, composed);
  const std::string entry(composed.view());
  std::string out;
  for (auto _ : state) {
    out.clear();
    quorvex::append_glyphs(out, entry);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * entry.size()));
}
BENCHMARK(EntryGlyphs);

// Showing one entry as the program does on a pipe: the screen model and the
// transcript of its rows, written to /dev/null.
void ShowEntry(benchmark::State& state) {
  quorvex::RandomSource source(0x42280000);
  quorvex::GeneratorState draws(source);
  std::vector<std::string> entries;
  quorvex::Text composed;
  for (int i = 0; i < 4096; ++i) {
    quorvex::compose_entry(draws, composed);
    entries.emplace_back(composed.view());
  }
  const int null = ::open("/dev/null", O_WRONLY);
  quorvex::Screen screen;
  quorvex::DescriptorSink sink(null);
  quorvex::TranscriptDisplay transcript(screen, sink);
  struct NoKeys final : quorvex::KeySource {
    int next_key() override { return quorvex::key::kEndOfInput; }
  } keys;
  quorvex::Console console(screen, keys, &transcript);
  std::size_t i = 0;
  for (auto _ : state) {
    console.end_line();
    console.print_text(entries[i++ % entries.size()]);
    console.end_line();
    console.checkpoint();
  }
  transcript.finish();
  ::close(null);
}
BENCHMARK(ShowEntry);

void RandomDraw(benchmark::State& state) {
  quorvex::RandomSource source(42);
  double sum = 0;
  for (auto _ : state) benchmark::DoNotOptimize(sum += source.random_draw());
}
BENCHMARK(RandomDraw);

}  // namespace

BENCHMARK_MAIN();
