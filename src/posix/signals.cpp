#include "posix/signals.hpp"

#include <pthread.h>

#include <cerrno>
#include <ctime>

namespace quorvex {

namespace {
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
