#include "runtime/stop_request.hpp"

#include <atomic>

namespace quorvex {

namespace {
// Written by signal handlers, on any thread, read by the program: the one
// global a handler needs. Lock-free, so a handler may use it.
std::atomic<int> g_stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler notes the stop: it needs lock-free atomics");
}  // namespace

void note_stop_signal(int signal_number) noexcept {
  int none = 0;
  g_stop_signal.compare_exchange_strong(none, signal_number);
}

int pending_stop_signal() noexcept { return g_stop_signal.load(std::memory_order_relaxed); }

void stop_if_requested() {
  if (const int s = pending_stop_signal(); s != 0) throw StopSignal(s);
}

}  // namespace quorvex
