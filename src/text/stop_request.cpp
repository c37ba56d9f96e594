#include "text/stop_request.hpp"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>

namespace quorvex {

namespace {
// Written by signal handlers, on any thread, read by the program: the one
// global a handler needs. Lock-free, so a handler may use it.
std::atomic<int> g_stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler notes the stop: it needs lock-free atomics");

// The signals a wait must wake for: the stop signals, and those the
// terminal's owner acts on (a resize, a resume, Ctrl-Z).
sigset_t wake_signals() {
  sigset_t wake;
  sigemptyset(&wake);
  for_each_stop_signal([&](int s) { sigaddset(&wake, s); });
  for (const int s : {SIGWINCH, SIGCONT, SIGTSTP}) sigaddset(&wake, s);
  return wake;
}
}  // namespace

void note_stop_signal(int signal_number) noexcept {
  int none = 0;
  g_stop_signal.compare_exchange_strong(none, signal_number);
}

int pending_stop_signal() noexcept { return g_stop_signal.load(std::memory_order_relaxed); }

void stop_if_requested() {
  if (const int s = pending_stop_signal(); s != 0) throw StopSignal(s);
}

int wait_ready(pollfd* fds, nfds_t count, int timeout_ms, const std::function<void()>& look) {
  const sigset_t wake = wake_signals();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &wake, &before);
  struct Restore {
    const sigset_t& mask;
    ~Restore() {
      const int saved = errno;
      pthread_sigmask(SIG_SETMASK, &mask, nullptr);
      errno = saved;
    }
  } restore{before};
  if (look)
    look();
  else
    stop_if_requested();
  if (pending_stop_signal() != 0) {  // a look that does not throw: no wait all the same
    errno = EINTR;
    return -1;
  }
  // Open during the wait, also when an outer wait has them blocked.
  sigset_t during = before;
  for (int s = 1; s < NSIG; ++s) {
    if (sigismember(&wake, s) == 1) sigdelset(&during, s);
  }
  const timespec limit{timeout_ms / 1000, static_cast<long>(timeout_ms % 1000) * 1000000L};
  return ::ppoll(fds, count, timeout_ms < 0 ? nullptr : &limit, &during);
}

}  // namespace quorvex
