/*
 * Turns error numbers into message text; the exception passes location 0, so its own text never
 * names one.
 */
#include "text/runtime_error.hpp"

#include "text/number_text.hpp"

namespace quorvex {

RuntimeError::RuntimeError(int number) : std::runtime_error(error_message(number, 0)), number_(number) {}

std::string error_message(int number, int location) {
  // No space after "Error": number_text supplies it, so 6 gives "Error 6".
  std::string text = "Error" + number_text(static_cast<float>(number));
  if (number < 241 && location != 0) {
    text += " at pgm-ctr:";
    text += number_text(static_cast<float>(location));
  }
  return text;
}

}  // namespace quorvex
