/*
 * Builds the texts of a run-time error: the error line, which is also the exception's what(), and
 * the line for standard error. The constructor keeps the detail apart from what(), and
 * error_report takes it as an argument in place of the number's own words.
 */
#include "runtime/runtime_error.hpp"

#include <utility>

namespace quorvex {

// Location 0 means unknown, so what() carries the number alone; a caller that knows the location
// calls error_message again.
RuntimeError::RuntimeError(int number, std::string detail)
    : std::runtime_error(error_message(number, 0)), number_(number), detail_(std::move(detail)) {}

// Numbers appear as the number text of a whole number from 0 up: a blank
// for the sign, then the digits.
std::string error_message(int number, int location) {
  std::string text = "Error " + std::to_string(number);
  // Number 6 at location 120 gives "Error 6 at pgm-ctr: 120"; from 241 up the location is dropped
  // even when known.
  if (number < 241 && location != 0) {
    text += " at pgm-ctr: ";
    text += std::to_string(location);
  }
  return text;
}

namespace {

// Short words for each error number, as the README's table has them.
std::string_view error_words(int number) {
  switch (number) {
    case err::kIllegalFunction: return "illegal function call";
    case err::kOverflow: return "overflow";
    case err::kOutOfMemory: return "out of memory";
    case err::kTextTooLong: return "text longer than 32,750 bytes";
    case err::kInternalError: return "internal error";
    case err::kChannelNotOpen: return "channel not open";
    case err::kKeyboardForOutput: return "the keyboard cannot be opened for output";
    case err::kChannelAlreadyOpen: return "channel already open";
    case err::kDiskFull: return "disk full";
    case err::kInputPastEnd: return "input ended before an answer";
    case err::kBadFileName: return "bad file name";
    case err::kTooManyFiles: return "too many open files";
    case err::kDeviceUnavailable: return "device unavailable";
    case err::kWriteProtected: return "write-protected";
    case err::kDriveNotReady: return "device not ready";
    case err::kMediaError: return "device I/O error";
    case err::kDifferentDevice: return "rename across devices";
    case err::kAccessDenied: return "access denied";
    case err::kPathNotFound: return "path not found";
    // A number without words still gives a full report: 200 reads "quorvex: error (error 200)".
    default: return "error";
  }
}

}  // namespace

std::string error_report(int number, std::string_view detail) {
  std::string line = "quorvex: ";
  line += detail.empty() ? error_words(number) : detail;
  line += " (error ";
  line += std::to_string(number);
  line += ")\n";
  return line;
}

}  // namespace quorvex
