#include "engine/composed_entries.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/machine_limits.hpp"
#include "generator/entry_composer.hpp"
#include "generator/random_source.hpp"
#include "runtime/runtime_error.hpp"
#include "support.hpp"
#include "text/number_reader.hpp"
#include "text/number_text.hpp"

namespace quorvex {
namespace {

// Entries one by one, from the lines a source hands over.
class EntryReader {
 public:
  explicit EntryReader(EntrySource& source) : source_(source) {}
  // The next entry's text; "" after the last.
  std::string next() {
    while (at_ == lines_.size()) {
      lines_ = source_.next_lines();
      at_ = 0;
      if (lines_.empty()) return {};
    }
    return std::string(lines_.entry(at_++));
  }

 private:
  EntrySource& source_;
  EntryLines lines_;
  std::size_t at_ = 0;
};

// The entries composed one after another, the way the program did before
// composing ahead.
std::vector<std::string> composed_in_turn(std::uint32_t state, std::size_t count) {
  RandomSource source(state);
  GeneratorState draws(source);
  std::vector<std::string> entries;
  for (std::size_t i = 0; i < count; ++i) entries.push_back(testing::next_entry(draws));
  return entries;
}

// Ways of composing: in turn, and ahead in windows of a few entries up to
// the program's own, with one worker and more, with windows placed far
// from where the run's entries start, which the reader's walk never meets,
// and with windows placed farther apart or closer together than the run's
// entries.
struct Way {
  const char* name;
  bool ahead;  // else in turn, as a host without threads composes
  WindowLayout layout;
  // Whether the reader's walk meets windows when the count spans a few:
  // yes, never, or either (a walk may land on the run's starts only after
  // more entries than a window of a few holds).
  enum { kMet, kNeverMet, kEither } meets;
};
// Its name, for a test's name and its messages.
void PrintTo(const Way& way, std::ostream* out) { *out << way.name; }
const Way kWays[] = {
    {"InTurn", false, {}, Way::kNeverMet},
    {"WindowsOfOne", true, {1, 2, 85, true}, Way::kEither},
    {"WindowsOfSeven", true, {7, 3, 85}, Way::kEither},
    {"WindowsOf64OneWorker", true, {64, 1, 85, true}, Way::kMet},
    {"WindowsOf64", true, {64, 4, 85}, Way::kMet},
    {"WindowsOf64LineMaker", true, {64, 4, 85, true}, Way::kMet},
    {"WindowsNeverMet", true, {64, 2, 8500, true}, Way::kNeverMet},
    // Windows that start further apart, or closer together, than the run's
    // entries: the numbers there are larger, or smaller, than the room made
    // for them.
    {"WindowsFartherApart", true, {16, 3, 120, true}, Way::kEither},
    {"WindowsCloserTogether", true, {64, 3, 60}, Way::kMet},
    // For an output that writes nothing: the lines of windows left unmade,
    // also where the numbers would outgrow the room.
    {"WindowsOf64Unwritten", true, {64, 4, 85, false, false}, Way::kMet},
    {"WindowsFartherApartUnwritten", true, {16, 3, 120, true, false}, Way::kEither},
};

// The entries of `count`, composed the way `way` says.
std::unique_ptr<EntrySource> entries_for(const Way& way, GeneratorState& draws, std::uint64_t count,
                                         ComposeEntry compose = nullptr) {
  if (!way.ahead) return std::make_unique<EntriesInTurn>(draws, count, compose);
  return std::make_unique<ComposedEntries>(draws, count, compose, way.layout);
}

class ComposedEntriesTest : public ::testing::TestWithParam<Way> {};

INSTANTIATE_TEST_SUITE_P(EveryWay, ComposedEntriesTest, ::testing::ValuesIn(kWays),
                         [](const auto& info) { return std::string(info.param.name); });

// Counts on both sides of a window's end, for several seeds: an entry
// lost, doubled or swapped where windows meet shows here.
TEST_P(ComposedEntriesTest, HandsOverTheEntriesOfComposingInTurn) {
  const Way& way = GetParam();
  const std::size_t w = way.layout.window_entries;
  for (const std::uint32_t state : {0x2468ACE1u, 0u, 0x42280000u, 0xFFFFFFFFu, 0x80000000u}) {
    const std::vector<std::string> expected = composed_in_turn(state, 9 * w + 100);
    for (const std::size_t count : {std::size_t{1}, w - 1 + (w == 1), w, w + 1, 3 * w, 9 * w + 100}) {
      SCOPED_TRACE(::testing::Message() << "state " << state << ", count " << count);
      RandomSource source(state);
      GeneratorState draws(source);
      const std::unique_ptr<EntrySource> source_of_entries = entries_for(way, draws, count);
      EntryReader entries(*source_of_entries);
      for (std::size_t i = 0; i < count; ++i) {
        ASSERT_EQ(entries.next(), expected[i]) << "entry " << i + 1;
        // A reader slower than the workers, as on a slow disk: they have
        // time to fill all they may, and must not write over this window.
        if (i == 0 && state == 0) ::usleep(20'000);
      }
      EXPECT_EQ(entries.next(), "") << "more entries than asked for";
      if (!way.ahead) continue;
      const auto& ahead = static_cast<const ComposedEntries&>(*source_of_entries);
      EXPECT_TRUE(ahead.composing_ahead());
      EXPECT_EQ(ahead.lines_made_ahead(), way.layout.line_maker && way.layout.lines_written);
      if (count >= 3 * w && way.meets == Way::kMet) {
        EXPECT_GT(ahead.windows_met(), 0u);
      }
      if (way.meets == Way::kNeverMet) {
        // Every entry by the reader itself, but for the first window's,
        // which starts where the run does.
        EXPECT_EQ(ahead.composed_in_turn(), count - std::min(count, w));
      }
    }
  }
}

// The file's line of entry `number`.
std::string line_of(std::uint64_t number, const std::string& entry) {
  std::string line;
  append_number_text(line, single_of(number));
  return line + ". " + entry + " <br>\r\n";
}

// The file's lines of those entries, numbered from 1.
std::vector<std::string> lines_of(const std::vector<std::string>& entries, std::size_t count) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < count; ++i) lines.push_back(line_of(i + 1, entries[i]));
  return lines;
}

// All the lines `next_lines` hands over, until it hands over none or throws;
// `error` then tells which. Lines left unmade are made here from their
// entries, once their room and line ends are checked.
std::vector<std::string> all_lines(EntrySource& entries, int* error = nullptr,
                                   std::vector<std::size_t>* sizes = nullptr) {
  std::vector<std::string> lines;
  try {
    for (EntryLines some = entries.next_lines(); !some.empty(); some = entries.next_lines()) {
      EXPECT_EQ(some.bytes.size(), some.ends.back());
      if (sizes) sizes->push_back(some.bytes.size());
      for (std::size_t i = 0; i < some.ends.size(); ++i) {
        if (some.room == 0) {
          lines.emplace_back(some.line(i));
          continue;
        }
        const std::string entry(some.entry(i));
        EXPECT_EQ(some.line(i).size(), some.room + entry.size() + kEntryLineEnd.size());
        EXPECT_TRUE(some.line(i).ends_with(entry + std::string(kEntryLineEnd)));
        lines.push_back(line_of(lines.size() + 1, entry));
      }
    }
  } catch (const RuntimeError& e) {
    if (!error) throw;
    *error = e.number();
  }
  return lines;
}

// The lines made where the entries were composed, the numbers put before
// them there, are those of composing in turn, for counts on both sides of
// a window's end and runs of lines composed in turn of more than one
// write's worth.
TEST_P(ComposedEntriesTest, HandsOverTheLinesOfComposingInTurn) {
  const Way& way = GetParam();
  const std::size_t w = way.layout.window_entries;
  for (const std::uint32_t state : {0x2468ACE1u, 0x80000000u}) {
    const std::vector<std::string> expected = lines_of(composed_in_turn(state, 9 * w + 100), 9 * w + 100);
    for (const std::size_t count : {std::size_t{1}, w, w + 1, 9 * w + 100}) {
      SCOPED_TRACE(::testing::Message() << "state " << state << ", count " << count);
      RandomSource source(state);
      GeneratorState draws(source);
      const std::vector<std::string> lines = all_lines(*entries_for(way, draws, count));
      ASSERT_EQ(lines.size(), count);
      for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(lines[i], expected[i]) << "line " << i + 1;
    }
  }
}

// The program's own windows, over a run long enough for all its workers,
// also left unmade, and the line maker's batches of many windows each,
// over a run of many batches.
TEST(ComposedEntries, TheProgramsWindowsGiveTheEntriesOfComposingInTurn) {
  const std::size_t count = 200'000;
  const std::vector<std::string> expected_lines = lines_of(composed_in_turn(99, count), count);
  for (const WindowLayout layout :
       {WindowLayout{}, WindowLayout{2048, 3, 85, true}, WindowLayout{2048, 0, 85, false, false}}) {
    RandomSource source(99);
    GeneratorState draws(source);
    ComposedEntries ahead(draws, count, nullptr, layout);
    EXPECT_EQ(ahead.lines_made_ahead(), layout.line_maker);
    std::vector<std::size_t> sizes;
    const std::vector<std::string> lines = all_lines(ahead, nullptr, &sizes);
    ASSERT_EQ(lines.size(), count);
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(lines[i], expected_lines[i]) << "line " << i + 1;
    if (layout.line_maker) {
      // Batches as full as whole lines make them, never fuller: the first
      // small, the rest within a line of the most, but for the last.
      ASSERT_GT(sizes.size(), 2u);
      EXPECT_LE(sizes[0], ComposedEntries::kFirstBatchBytes);
      EXPECT_GT(sizes[0], ComposedEntries::kFirstBatchBytes - 2048);
      for (std::size_t b = 1; b < sizes.size(); ++b) {
        EXPECT_LE(sizes[b], ComposedEntries::kBatchBytes) << "batch " << b;
        if (b + 1 < sizes.size()) {
          EXPECT_GT(sizes[b], ComposedEntries::kBatchBytes - 2048) << "batch " << b;
        }
      }
    }
    if (ahead.composing_ahead()) {
      EXPECT_LT(ahead.composed_in_turn(), count / 20);
    }
  }
}

// Fails composing the entry that starts where the run's `entry` does, in
// any walk that gets there: those that are not the run's too.
std::uint32_t g_failing_lcg = 0;
void compose_failing_at(GeneratorState& draws, Text& entry) {
  if (draws.generator_state() == g_failing_lcg) throw RuntimeError(err::kTextTooLong);
  compose_entry(draws, entry);
}

// The lines before it, whole, come first, then the error, at every call
// after.
TEST_P(ComposedEntriesTest, AnErrorComposingAnEntryComesAtThatEntry) {
  const Way& way = GetParam();
  const std::size_t w = way.layout.window_entries;
  constexpr std::uint32_t kState = 12345;
  const std::vector<std::string> expected_lines = lines_of(composed_in_turn(kState, 4 * w + 1), 4 * w + 1);
  for (const std::size_t failing_entry : {std::size_t{1}, w, w + 1, 3 * w + 1}) {
    SCOPED_TRACE(::testing::Message() << "failing entry " << failing_entry);
    RandomSource source(kState);
    GeneratorState start(source);
    for (std::size_t i = 1; i < failing_entry; ++i) testing::next_entry(start);
    g_failing_lcg = start.generator_state();
    GeneratorState draws(source);
    const std::unique_ptr<EntrySource> entries = entries_for(way, draws, 4 * w + 1, compose_failing_at);
    int error = 0;
    const std::vector<std::string> lines = all_lines(*entries, &error);
    EXPECT_EQ(error, err::kTextTooLong);
    ASSERT_EQ(lines.size(), failing_entry - 1);
    for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], expected_lines[i]) << "line " << i + 1;
    EXPECT_EQ(testing::error_of([&] { entries->next_lines(); }), err::kTextTooLong) << "and at every call after";
  }
}

// Entries of every length up to the longest there is, chosen by the draws
// (so that every walk composes the same from the same start): each comes
// out as composed, its neighbours untouched.
constexpr std::size_t kLengths[] = {1, 15, 16, 17, 63, 64, 65, Text::kCapacity, 2, Text::kCapacity - 1, 127};

void compose_of_every_length(GeneratorState& draws, Text& entry) {
  const int length = draws.draw_position(static_cast<int>(std::size(kLengths)));
  const int letter = draws.draw_position(26);
  entry.clear();
  append_text(entry, std::string_view(std::string(kLengths[length - 1], static_cast<char>('a' + letter - 1))));
}

// The entries `compose` makes this way are those it makes in turn, and no more.
void expect_as_in_turn(ComposeEntry compose, std::uint32_t state, std::size_t count, const Way& way) {
  RandomSource source(state);
  GeneratorState in_turn(source);
  GeneratorState draws(source);
  const std::unique_ptr<EntrySource> source_of_entries = entries_for(way, draws, count, compose);
  EntryReader entries(*source_of_entries);
  Text expected;
  for (std::size_t i = 0; i < count; ++i) {
    compose(in_turn, expected);
    ASSERT_EQ(entries.next(), expected.view()) << "entry " << i + 1;
  }
  EXPECT_EQ(entries.next(), "");
}

TEST_P(ComposedEntriesTest, EntriesOfEveryLengthComeOutWhole) {
  expect_as_in_turn(compose_of_every_length, 1, 6 * GetParam().layout.window_entries + 5, GetParam());
}

// And as lines, each entry moved back behind the shorter prefix before it.
TEST_P(ComposedEntriesTest, LinesOfEntriesOfEveryLengthComeOutWhole) {
  const Way& way = GetParam();
  const std::size_t count = 6 * way.layout.window_entries + 5;
  RandomSource source(1);
  GeneratorState in_turn(source);
  std::vector<std::string> entries_in_turn;
  Text entry;
  for (std::size_t i = 0; i < count; ++i) {
    compose_of_every_length(in_turn, entry);
    entries_in_turn.emplace_back(entry.view());
  }
  GeneratorState draws(source);
  EXPECT_EQ(all_lines(*entries_for(way, draws, count, compose_of_every_length)), lines_of(entries_in_turn, count));
}

// An entry that reads what the one before left in the shared variables: a
// window is met only where all of them are the run's, not the generator's
// state alone.
void compose_after_leftovers(GeneratorState& draws, Text& entry) {
  const EntryStart left = draws.entry_start();
  compose_entry(draws, entry);
  append_text(entry, std::string_view(std::to_string(left.choice_draw ^ left.branch_draw ^ left.year)));
  if (left.period_adjective_flag) append_text(entry, "*");
}

TEST_P(ComposedEntriesTest, EntriesThatReadWhatTheOneBeforeLeftComeOutAsInTurn) {
  expect_as_in_turn(compose_after_leftovers, 3, 9 * GetParam().layout.window_entries + 5, GetParam());
}

// A run stopped early (a signal, a full disk) must end at once, not after
// composing all it asked for; workers that kept on would hang here.
TEST_P(ComposedEntriesTest, EndsEarlyWhenTheReaderStops) {
  RandomSource source(7);
  GeneratorState draws(source);
  const std::vector<std::string> expected = composed_in_turn(7, 3);
  {
    const std::unique_ptr<EntrySource> source_of_entries = entries_for(GetParam(), draws, UINT64_MAX);
    EntryReader entries(*source_of_entries);
    for (const auto& entry : expected) ASSERT_EQ(entries.next(), entry);
  }
}

// Signals are the main thread's: one sent to the process while the
// workers wait must stay pending for the thread that blocks it, never be
// taken by a worker.
std::atomic<int> g_winch_count = 0;

// A resize, Ctrl-Z and a resume are the main thread's, which owns the
// terminal; the stop signals a worker may take (its handler hands them on).
TEST(ComposedEntries, TheWorkersTakeNoTerminalSignal) {
  struct sigaction action {};
  action.sa_handler = [](int) { ++g_winch_count; };
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGWINCH, &action, &previous), 0);
  sigset_t winch, old_mask;
  sigemptyset(&winch);
  sigaddset(&winch, SIGWINCH);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &winch, &old_mask), 0);
  g_winch_count = 0;
  {
    RandomSource source(1);
    GeneratorState draws(source);
    ComposedEntries entries(draws, UINT64_MAX, nullptr, {64, 2, 85});  // workers on any machine
    ASSERT_TRUE(entries.composing_ahead());
    // The workers' signal mask is in place once one has handed a window over.
    entries.next_lines();
    ASSERT_EQ(::kill(::getpid(), SIGWINCH), 0);
    ::usleep(50'000);
    EXPECT_EQ(g_winch_count, 0) << "a worker ran the handler";
    sigset_t pending;
    sigpending(&pending);
    EXPECT_TRUE(sigismember(&pending, SIGWINCH));
  }
  ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &old_mask, nullptr), 0);  // now delivered here
  EXPECT_EQ(g_winch_count, 1);
  sigaction(SIGWINCH, &previous, nullptr);
}

// The limits of the program's own cgroup and those above it, from a folder
// laid out as /proc and /sys are.
class CgroupLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("quorvex-cgroup-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  void put(const std::string& path, const std::string& content) {
    const std::filesystem::path file = root_ / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << content;
  }
  std::string root() const { return root_.string(); }
  std::filesystem::path root_;
};

TEST_F(CgroupLimits, TheTightestQuotaOfTheOwnCgroupAndThoseAbove) {
  const int cpus = usable_cpus("/nonexistent");  // the affinity mask alone
  ASSERT_GE(cpus, 1);
  put("proc/self/cgroup", "0::/jobs/run\n");
  put("sys/fs/cgroup/cpu.max", "max 100000\n");
  put("sys/fs/cgroup/jobs/run/cpu.max", "max 100000\n");
  EXPECT_EQ(usable_cpus(root()), cpus);
  put("sys/fs/cgroup/jobs/run/cpu.max", "100000 100000\n");  // the program's own, not the root's
  EXPECT_EQ(usable_cpus(root()), 1);
  put("sys/fs/cgroup/jobs/run/cpu.max", "max 100000\n");
  put("sys/fs/cgroup/jobs/cpu.max", "150000 100000\n");  // one above: 1.5 CPUs, rounded up
  EXPECT_EQ(usable_cpus(root()), std::min(cpus, 2));
  put("sys/fs/cgroup/jobs/run/cpu.max", "50000 100000\n");
  EXPECT_EQ(usable_cpus(root()), 1);
  // v1: the hierarchy that holds the cpu controller.
  put("proc/self/cgroup", "4:memory:/a\n3:cpu,cpuacct:/b\n0::/\n");
  put("sys/fs/cgroup/cpu,cpuacct/b/cpu.cfs_quota_us", "-1\n");
  EXPECT_EQ(usable_cpus(root()), cpus);
  put("sys/fs/cgroup/cpu,cpuacct/b/cpu.cfs_quota_us", "100000\n");
  put("sys/fs/cgroup/cpu,cpuacct/b/cpu.cfs_period_us", "100000\n");
  EXPECT_EQ(usable_cpus(root()), 1);
}

TEST_F(CgroupLimits, MemoryRoomIsTheLimitLessWhatIsUsed) {
  put("proc/self/cgroup", "0::/run\n");
  put("proc/self/statm", "100 50 10 5 0 40 0\n");
  put("sys/fs/cgroup/run/memory.max", "max\n");
  put("sys/fs/cgroup/run/memory.current", "1000\n");
  const std::uint64_t unlimited = memory_room(root());  // RLIMIT_AS and RLIMIT_DATA as this process has them
  put("sys/fs/cgroup/run/memory.max", "6291456\n");
  put("sys/fs/cgroup/run/memory.current", "2097152\n");
  EXPECT_EQ(memory_room(root()), std::min<std::uint64_t>(unlimited, 4194304));
  put("sys/fs/cgroup/memory.max", "3145728\n");  // tighter above
  put("sys/fs/cgroup/memory.current", "3145728\n");
  EXPECT_EQ(memory_room(root()), 0u);
  // v1, and its "no limit" near 2^63.
  put("proc/self/cgroup", "5:memory:/x\n0::/\n");
  put("sys/fs/cgroup/memory/x/memory.limit_in_bytes", "9223372036854771712\n");
  put("sys/fs/cgroup/memory/x/memory.usage_in_bytes", "1000\n");
  EXPECT_EQ(memory_room(root()), unlimited);
  put("sys/fs/cgroup/memory/x/memory.limit_in_bytes", "5000\n");
  EXPECT_EQ(memory_room(root()), std::min<std::uint64_t>(unlimited, 4000));
}

}  // namespace
}  // namespace quorvex
