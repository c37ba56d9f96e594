/*
 * Ends a run, normally or on an error: closes channels, flushes the console, returns the exit
 * status.
 */
#include "program/error_stop.hpp"

#include "console/console.hpp"
#include "output/channel.hpp"
#include "runtime/runtime_error.hpp"

namespace quorvex {

int end_program(Console& console, Channels& channels) {
  // A failing close throws here, so status 0 is not returned.
  channels.close_all();
  console.flush();
  return 0;
}

int error_stop(Console& console, Channels& channels, int number, int location) {
  console.end_line();
  console.print_text(error_message(number, location));
  // Closing quietly keeps a second failure from replacing this error number.
  channels.close_all_quietly();
  console.flush();
  return number;
}

}  // namespace quorvex
