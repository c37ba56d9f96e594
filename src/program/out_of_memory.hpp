#pragma once

namespace quorvex {

// Running out of memory still ends through the error stop: memory is held
// back from the start and given up at the first allocation that fails, so
// that its std::bad_alloc can be thrown and handled (error 7). Should
// memory run out again, end_out_of_memory() follows.
void hold_memory_back();

// The last resort, on whichever thread: a write to the file under way ends
// first and the file is cut back to its last whole line, the terminal is
// given back, "Error 7" written, the process ended with status 7.
[[noreturn]] void end_out_of_memory();

}  // namespace quorvex
