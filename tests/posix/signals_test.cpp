#include "posix/signals.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace quorvex {
namespace {

// Runs `body` in a child whose SIGTERM notes a stop, as the program's
// handler does (a noted stop cannot be taken back); the child's exit
// status is body's result.
int in_child(int (*body)()) {
  const pid_t child = ::fork();
  if (child == 0) {
    struct sigaction action {};
    action.sa_handler = [](int s) { note_stop_signal(s); };
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// A pipe that never becomes readable: the wait can only end by a signal or
// its time limit.
int wait_on_an_idle_pipe(const std::function<void()>& look, int timeout_ms = 2000) {
  int ends[2];
  if (::pipe(ends) != 0) return 90;
  pollfd idle{ends[0], POLLIN, 0};
  const int result = wait_ready(&idle, 1, timeout_ms, look);
  if (result == 0) return 1;  // timed out: the stop was missed
  return result < 0 && errno == EINTR ? 0 : 2;
}

// The race the waits must not lose: a stop that lands after the look at the
// stop request and before the wait begins.
TEST(WaitReady, AStopLandingBetweenTheLookAndTheWaitEndsTheWait) {
  EXPECT_EQ(in_child([] {
              return wait_on_an_idle_pipe([] {
                stop_if_requested();  // nothing yet
                ::kill(::getpid(), SIGTERM);
              });
            }),
            0);
}

TEST(WaitReady, AStopDuringTheWaitEndsItAndTheDefaultLookThrows) {
  EXPECT_EQ(in_child([] {
              if (::fork() == 0) {  // a stop a moment into the wait
                ::usleep(100'000);
                ::kill(::getppid(), SIGTERM);
                ::_exit(0);
              }
              if (wait_on_an_idle_pipe([] {}) != 0) return 1;
              try {
                wait_ready(nullptr, 0, 10);  // a stop already noted: the look throws
              } catch (const StopSignal& s) {
                return s.exit_status() == 143 ? 0 : 3;
              }
              return 4;
            }),
            0);
}

TEST(WaitReady, WithoutAStopItWaitsItsTime) {
  EXPECT_EQ(in_child([] { return wait_on_an_idle_pipe({}, 200) == 1 ? 0 : 1; }), 0);
}

}  // namespace
}  // namespace quorvex
