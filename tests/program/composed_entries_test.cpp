#include "program/composed_entries.hpp"

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "generator/entry_composer.hpp"
#include "generator/random_source.hpp"
#include "support.hpp"
#include "terminal/terminal.hpp"
#include "text/runtime_error.hpp"

namespace quorvex {
namespace {

using Mode = ComposedEntries::Mode;

// The entries composed one after another, the way the program did before
// composing ahead.
std::vector<std::string> composed_in_turn(std::uint32_t state, std::size_t count) {
  RandomSource source(state);
  GeneratorState draws(source);
  std::vector<std::string> entries;
  for (std::size_t i = 0; i < count; ++i) entries.push_back(compose_entry(draws));
  return entries;
}

// The program's draws, until the given one throws.
class FailingDraws final : public DrawSource {
 public:
  FailingDraws(std::uint32_t state, std::size_t failing_draw) : source_(state), left_(failing_draw) {}
  double random_draw() override {
    if (--left_ == 0) throw RuntimeError(err::kTextTooLong);
    return source_.random_draw();
  }

 private:
  RandomSource source_;
  std::size_t left_;
};

// How many draws the first `count` entries take.
std::size_t draws_of(std::uint32_t state, std::size_t count) {
  testing::CountingDraws counting(state);
  GeneratorState draws(counting);
  for (std::size_t i = 0; i < count; ++i) compose_entry(draws);
  return counting.count();
}

class ComposedEntriesTest : public ::testing::TestWithParam<Mode> {};

INSTANTIATE_TEST_SUITE_P(BothWays, ComposedEntriesTest, ::testing::Values(Mode::kAhead, Mode::kInTurn),
                         [](const auto& info) { return info.param == Mode::kAhead ? "Ahead" : "InTurn"; });

// Counts on both sides of a batch's end: an entry lost, doubled or swapped
// where batches meet shows here.
TEST_P(ComposedEntriesTest, HandsOverTheEntriesOfComposingInTurn) {
  constexpr std::uint32_t kState = 0x2468ACE1u;
  constexpr std::size_t kBatch = ComposedEntries::kBatchEntries;
  const std::vector<std::string> expected = composed_in_turn(kState, 4 * kBatch + 100);
  for (const std::size_t count : {std::size_t{1}, kBatch - 1, kBatch, kBatch + 1, 4 * kBatch, 4 * kBatch + 100}) {
    SCOPED_TRACE(count);
    RandomSource source(kState);
    GeneratorState draws(source);
    ComposedEntries entries(draws, count, GetParam());
    EXPECT_EQ(entries.composing_ahead(), GetParam() == Mode::kAhead);
    for (std::size_t i = 0; i < count; ++i) {
      ASSERT_EQ(entries.next(), expected[i]) << "entry " << i + 1;
      // A reader slower than the composer, as on a slow disk: the composer
      // has time to fill all it may, and must not write over this batch.
      if (i == 0) ::usleep(20'000);
    }
    EXPECT_EQ(entries.next(), "") << "more entries than asked for";
  }
}

TEST_P(ComposedEntriesTest, AnErrorComposingAnEntryComesAtThatEntry) {
  constexpr std::uint32_t kState = 12345;
  constexpr std::size_t kBatch = ComposedEntries::kBatchEntries;
  const std::vector<std::string> expected = composed_in_turn(kState, 3 * kBatch);
  // The failing draw in the first entry, at a batch's end and beyond it.
  for (const std::size_t failing_entry : {std::size_t{1}, kBatch, kBatch + 1, 2 * kBatch + 300}) {
    SCOPED_TRACE(failing_entry);
    FailingDraws failing(kState, draws_of(kState, failing_entry - 1) + 1);
    GeneratorState draws(failing);
    ComposedEntries entries(draws, 3 * kBatch, GetParam());
    for (std::size_t i = 0; i + 1 < failing_entry; ++i) ASSERT_EQ(entries.next(), expected[i]) << "entry " << i + 1;
    EXPECT_EQ(testing::error_of([&] { entries.next(); }), err::kTextTooLong);
  }
}

// Entries of lengths on both sides of the copy's 16-byte steps and of a
// cache line, and of the longest there is, which a batch must still take
// whole: each comes out as composed, its neighbours untouched.
constexpr std::size_t kLengths[] = {1, 15, 16, 17, 63, 64, 65, Text::kCapacity, 2, Text::kCapacity - 1, 127};
std::atomic<std::size_t> g_composed = 0;

std::string entry_of_length(std::size_t i) {
  return std::string(kLengths[i % std::size(kLengths)], static_cast<char>('a' + i % 26));
}

void compose_of_every_length(GeneratorState&, Text& entry) {
  entry.clear();
  append_text(entry, std::string_view(entry_of_length(g_composed++)));
}

TEST_P(ComposedEntriesTest, EntriesOfEveryLengthComeOutWhole) {
  g_composed = 0;
  // The long entries fill a batch by its bytes: this goes round the batches many times.
  constexpr std::size_t kCount = 3 * ComposedEntries::kBatchEntries;
  RandomSource source(1);
  GeneratorState draws(source);
  ComposedEntries entries(draws, kCount, GetParam(), compose_of_every_length);
  for (std::size_t i = 0; i < kCount; ++i) ASSERT_EQ(entries.next(), entry_of_length(i)) << "entry " << i + 1;
  EXPECT_EQ(entries.next(), "");
}

// A run stopped early (a signal, a full disk) must end at once, not after
// composing all it asked for; a composer that kept on would hang here.
TEST_P(ComposedEntriesTest, EndsEarlyWhenTheReaderStops) {
  RandomSource source(7);
  GeneratorState draws(source);
  const std::vector<std::string> expected = composed_in_turn(7, 3);
  {
    ComposedEntries entries(draws, UINT64_MAX, GetParam());
    for (const auto& entry : expected) ASSERT_EQ(entries.next(), entry);
  }
}

// Signals are the main thread's: one sent to the process while the
// composer waits must stay pending for the thread that blocks it, never be
// taken by the composer.
std::atomic<int> g_usr1_count = 0;

TEST(ComposedEntries, TheComposerTakesNoSignal) {
  struct sigaction action {};
  action.sa_handler = [](int) { ++g_usr1_count; };
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
  sigset_t usr1, old_mask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &usr1, &old_mask), 0);
  g_usr1_count = 0;
  {
    RandomSource source(1);
    GeneratorState draws(source);
    ComposedEntries entries(draws, UINT64_MAX);
    ASSERT_TRUE(entries.composing_ahead());
    // The composer's signal mask is in place once it has handed a batch over.
    entries.next();
    ASSERT_EQ(::kill(::getpid(), SIGUSR1), 0);
    ::usleep(50'000);
    EXPECT_EQ(g_usr1_count, 0) << "the composer ran the handler";
    sigset_t pending;
    sigpending(&pending);
    EXPECT_TRUE(sigismember(&pending, SIGUSR1));
  }
  ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &old_mask, nullptr), 0);  // now delivered here
  EXPECT_EQ(g_usr1_count, 1);
  sigaction(SIGUSR1, &previous, nullptr);
}

// A fault composing an entry (a bug) must still give the terminal back: the
// composer leaves the fault signals unblocked, so that the handler runs and
// the process then dies by the signal. On a pseudo-terminal, in a child.
void read_from_inaccessible_page(GeneratorState&, Text&) {
  void* const page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  [[maybe_unused]] const char c = *static_cast<volatile const char*>(page);
}

TEST(ComposedEntries, AFaultInTheComposerGivesTheTerminalBack) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(slave, &before), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    Screen screen;
    Terminal terminal(screen);
    RandomSource source(1);
    GeneratorState draws(source);
    ComposedEntries entries(draws, 10, ComposedEntries::Mode::kAhead, read_from_inaccessible_page);
    entries.next();
    ::_exit(0);
  }
  std::string output;
  int status = 0;
  for (int waited = 0; ::waitpid(child, &status, WNOHANG) == 0; ++waited) {
    if (waited == 500) {  // five seconds
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      ADD_FAILURE() << "the child hung";
      break;
    }
    pollfd ready{master, POLLIN, 0};
    char buffer[4096];
    if (::poll(&ready, 1, 10) == 1) output.append(buffer, std::max<ssize_t>(0, ::read(master, buffer, sizeof buffer)));
  }
  char buffer[4096];
  for (pollfd ready{master, POLLIN, 0}; ::poll(&ready, 1, 50) == 1;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    output.append(buffer, static_cast<std::size_t>(n));
  }
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  termios after{};
  ASSERT_EQ(::tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO), before.c_lflag & (ICANON | ECHO)) << "the keyboard mode not given back";
  EXPECT_NE(output.find("\x1b[?7h"), std::string::npos) << "autowrap not turned on again";
  ::close(master);
  ::close(slave);
}

}  // namespace
}  // namespace quorvex
