#pragma once
#include <string_view>

namespace quorvex {

// A WASI host's C++ run-time has no exceptions: a throw comes to the
// __cxa_throw defined beside this, and nothing is caught. The error stop is
// made there, where the error is raised, by the function the host's main
// sets here: the run-time error's number and detail (7 for no memory, 51
// for anything else thrown). It must not return; if it does, the program
// ends with the error number.
using ErrorStopAtThrow = void (*)(int number, std::string_view detail);
void set_error_stop_at_throw(ErrorStopAtThrow stop);

}  // namespace quorvex
