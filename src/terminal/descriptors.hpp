#pragma once
#include <time.h>

#include <cstddef>
#include <string_view>

namespace quorvex {

// Writes all of `bytes` to `fd`, retrying after a signal unless a stop was
// asked for, and waiting on a non-blocking descriptor. Returns 0 when all is
// written, EINTR when it gave up for a stop, or the errno of a failure.
// Impatient, it writes in small pieces and gives up (ETIMEDOUT) when the
// reader takes none for a moment: the last output after a stop must not
// keep the program from ending.
// `still_ours`, when given, is asked before each write: false (a terminal
// given back after Ctrl-Z) drops the rest, as written.
// `written`, when given, is told how many bytes were written, also when it
// gave up part-way.
int write_all(int fd, std::string_view bytes, bool patient = true, bool (*still_ours)() = nullptr,
              std::size_t* written = nullptr);

// The way out at a terminal takes about a second at most, whatever the
// terminal does (its output suspended by Ctrl-S, a reader that stalls).
inline constexpr int kWayOutMs = 1000;
// Writes `bytes` to `fd`, a non-blocking descriptor, waiting for room at
// most until `limit_ms` have passed since `since` (CLOCK_MONOTONIC); what
// the terminal has not taken by then is dropped. Async-signal-safe. Returns
// 0, ETIMEDOUT when bytes were dropped, or the errno of a failure.
int write_within(int fd, const char* bytes, std::size_t length, const struct timespec& since, int limit_ms) noexcept;

// What a display does after writing to its terminal (`result` from
// write_all): a terminal that fails has hung up, which ends the run as its
// SIGHUP does; the stop is thrown unless the display is finishing (the
// program is ending already).
void after_terminal_write(int result, bool finishing);

}  // namespace quorvex
