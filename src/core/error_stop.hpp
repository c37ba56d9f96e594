#pragma once

namespace quorvex {

class Console;
class Output;

// The normal end: every channel still open closed, nothing printed, the
// screen shown as it stands. Returns the exit status, 0.
int end_program(Console& console, Output& output);

// The error stop: a line end on the console, the error line (no line end
// after it), then the end as above, with failures while closing ignored.
// Returns the exit status the process should end with: the error number.
int error_stop(Console& console, Output& output, int number, int location);

}  // namespace quorvex
