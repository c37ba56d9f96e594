#include "text/stop_request.hpp"

#include <csignal>

namespace quorvex {

namespace {
// Written by signal handlers, read by the program: the one global a handler needs.
volatile std::sig_atomic_t g_stop_signal = 0;
}  // namespace

void note_stop_signal(int signal_number) noexcept {
  if (g_stop_signal == 0) g_stop_signal = signal_number;
}

int pending_stop_signal() noexcept { return g_stop_signal; }

void stop_if_requested() {
  if (const int s = g_stop_signal; s != 0) throw StopSignal(s);
}

}  // namespace quorvex
