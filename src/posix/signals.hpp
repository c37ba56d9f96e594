#pragma once
#include <poll.h>

#include <csignal>
#include <functional>

#include "runtime/stop_request.hpp"

namespace quorvex {

// The signals that ask the program to stop: every signal whose default
// action ends the program, but the faults (which end it at once), SIGKILL
// (which nothing can catch) and SIGXFSZ (ignored: a file-size limit is an
// error). The real-time signals are among them too: see for_each_stop_signal.
inline constexpr int kStopSignals[] = {
    SIGINT,    SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// The faults: they end the program at once, on whichever thread they hit.
inline constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

// Each stop signal, the real-time ones (SIGRTMIN to SIGRTMAX, known only
// when the program runs) included.
template <typename Each>
void for_each_stop_signal(Each each) {
  for (const int s : kStopSignals) each(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) each(s);
}

// Waits as poll() does (no descriptors: a sleep of `timeout_ms`; -1: no
// limit), after `look` (by default stop_if_requested) has had its say. The
// stop signals, and those that wake the program for its terminal (SIGWINCH,
// SIGCONT, SIGTSTP), are blocked from before the look until the wait begins
// and open during it: one that lands after the look ends the wait at once,
// with EINTR; so does a stop noted before it. Returns poll's result; errno
// as poll leaves it.
int wait_ready(pollfd* fds, nfds_t count, int timeout_ms, const std::function<void()>& look = {});

}  // namespace quorvex
