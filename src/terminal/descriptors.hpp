#pragma once
#include <time.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "console/transcript_display.hpp"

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

// Where a display's bytes go: its terminal, written in full (a stop ends a
// wait for it); none while the terminal is given back (Ctrl-Z). From
// finishing() on, the program is ending: the last output goes to `fd` (the
// terminal, non-blocking) and takes at most the way out's time from
// `since`. A terminal that fails has hung up, which ends the run as its
// SIGHUP does; the stop is thrown unless finishing.
class TerminalWriter {
 public:
  // `still_ours`, when given, tells whether the terminal may be written now.
  TerminalWriter(int fd, bool (*still_ours)()) : fd_(fd), still_ours_(still_ours) {}
  void finishing(int fd, const timespec& since) {
    finishing_ = true;
    if (fd >= 0) fd_ = fd;
    since_ = since;
  }
  // Writes `out` and empties it.
  void write(std::string& out);

 private:
  int fd_;
  bool (*still_ours_)();
  bool finishing_ = false;
  timespec since_{};
};

// A transcript written to a descriptor with write_all. A reader that went
// away is the same quiet stop as SIGPIPE, also when the signal itself is
// ignored.
class DescriptorSink final : public TranscriptSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {}
  int write(std::string_view bytes, bool patient, std::size_t& written) override;

 private:
  int fd_;
};

}  // namespace quorvex
