#pragma once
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
int write_all(int fd, std::string_view bytes, bool patient = true, bool (*still_ours)() = nullptr);

// What a display does after writing to its terminal (`result` from
// write_all): a terminal that fails has hung up, which ends the run as its
// SIGHUP does; the stop is thrown unless the display is finishing (the
// program is ending already).
void after_terminal_write(int result, bool finishing);

}  // namespace quorvex
