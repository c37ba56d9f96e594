/*
 * Both exits close the output channels before the console's final flush.
 */
#include "core/error_stop.hpp"

#include "console/console.hpp"
#include "output/output.hpp"
#include "runtime/runtime_error.hpp"

namespace quorvex {

int end_program(Console& console, Output& output) {
  // If this throws, neither the flush nor the return of 0 is reached.
  output.close_all();
  console.flush();
  return 0;
}

int error_stop(Console& console, Output& output, int number, int location) {
  console.end_line();
  console.print_text(error_message(number, location));
  output.close_all_quietly();
  console.flush();
  return number;
}

}  // namespace quorvex
