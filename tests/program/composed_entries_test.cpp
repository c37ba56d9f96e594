#include "program/composed_entries.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/kcmp.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "generator/entry_composer.hpp"
#include "generator/random_source.hpp"
#include "support.hpp"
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

// Whether this host lets a process take a descriptor table of its own (a
// sandbox may not): tried in a child.
bool thread_may_leave_descriptor_table() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(::unshare(CLONE_FILES) == 0 ? 0 : 1);
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class ComposedEntriesTest : public ::testing::TestWithParam<Mode> {};

INSTANTIATE_TEST_SUITE_P(BothWays, ComposedEntriesTest, ::testing::Values(Mode::kAhead, Mode::kInTurn),
                         [](const auto& info) { return info.param == Mode::kAhead ? "Ahead" : "InTurn"; });

// Counts on both sides of a batch's end: an entry lost, doubled or swapped
// where batches meet shows here.
TEST_P(ComposedEntriesTest, HandsOverTheEntriesOfComposingInTurn) {
  constexpr std::uint32_t kState = 0x2468ACE1u;
  const std::vector<std::string> expected = composed_in_turn(kState, 1100);
  for (const std::size_t count : {1, 255, 256, 257, 1024, 1100}) {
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
  const std::vector<std::string> expected = composed_in_turn(kState, 700);
  // The failing draw in the first entry, at a batch's end and beyond it.
  for (const std::size_t failing_entry : {1, 256, 257, 600}) {
    SCOPED_TRACE(failing_entry);
    FailingDraws failing(kState, draws_of(kState, failing_entry - 1) + 1);
    GeneratorState draws(failing);
    ComposedEntries entries(draws, 700, GetParam());
    for (std::size_t i = 0; i + 1 < failing_entry; ++i) ASSERT_EQ(entries.next(), expected[i]) << "entry " << i + 1;
    EXPECT_EQ(testing::error_of([&] { entries.next(); }), err::kTextTooLong);
  }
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

// The composer gives up its share of the descriptor table (so the write
// calls stay cheap) without closing anything of the main thread's.
TEST(ComposedEntries, TheComposerLeavesTheDescriptorTableAndClosesNothingOfOurs) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  RandomSource source(1);
  GeneratorState draws(source);
  ComposedEntries entries(draws, UINT64_MAX);
  ASSERT_TRUE(entries.composing_ahead());
  entries.next();  // the composer has left the table before it hands a batch over

  for (const int fd : pipe_ends) EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "descriptor " << fd << " closed";
  EXPECT_EQ(::write(pipe_ends[1], "x", 1), 1);

  // The composer, by its name: a sanitizer may run threads of its own.
  std::vector<pid_t> composers;
  if (DIR* tasks = ::opendir("/proc/self/task")) {
    while (const dirent* task = ::readdir(tasks)) {
      std::ifstream comm(std::string("/proc/self/task/") + task->d_name + "/comm");
      std::string name;
      if (std::getline(comm, name) && name == ComposedEntries::kComposerName)
        composers.push_back(std::atoi(task->d_name));
    }
    ::closedir(tasks);
  }
  ASSERT_EQ(composers.size(), 1u);
  const long same = ::syscall(SYS_kcmp, ::getpid(), composers[0], KCMP_FILES, 0, 0);
  if (same < 0 && (errno == ENOSYS || errno == EPERM)) {
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    GTEST_SKIP() << "kcmp is not available here";
  }
  if (same == 0 && !thread_may_leave_descriptor_table()) GTEST_SKIP() << "a sandbox here refuses unshare";
  EXPECT_NE(same, 0) << "the composer still shares the descriptor table";
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

// Sandboxes (a container's system-call filter) may refuse a thread a
// descriptor table of its own; the composer then shares ours and must close
// nothing in it. In a child that refuses unshare the same way.
TEST(ComposedEntries, WhereTheTableCannotBeLeftNothingIsClosed) {
  constexpr int kNoFilter = 77;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sock_filter refuse_unshare[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_unshare, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(refuse_unshare)), refuse_unshare};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
      ::_exit(kNoFilter);
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) ::_exit(2);
    RandomSource source(1);
    GeneratorState draws(source);
    ComposedEntries entries(draws, UINT64_MAX);
    if (!entries.composing_ahead()) ::_exit(3);
    entries.next();  // the composer has tried to leave the table
    ::_exit(::fcntl(pipe_ends[0], F_GETFD) != -1 && ::write(pipe_ends[1], "x", 1) == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kNoFilter) GTEST_SKIP() << "no system-call filter can be set here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: our descriptors were closed; 3: no composer started";
}

}  // namespace
}  // namespace quorvex
