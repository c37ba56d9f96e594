#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvex {

// Error numbers the program can stop with.
namespace err {
inline constexpr int kIllegalFunction = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kTextTooLong = 15;
inline constexpr int kInternalError = 51;
inline constexpr int kChannelNotOpen = 52;
inline constexpr int kKeyboardForOutput = 54;
inline constexpr int kChannelAlreadyOpen = 55;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kWriteProtected = 70;
inline constexpr int kDriveNotReady = 71;
inline constexpr int kMediaError = 72;
inline constexpr int kDifferentDevice = 74;
inline constexpr int kAccessDenied = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace err

// A run-time error. Raised by every layer; the program's top level catches
// it and makes the error stop, with the driver step that was running as
// the location.
class RuntimeError : public std::runtime_error {
 public:
  // `detail`: what standard error says of it, in place of the number's own
  // words, e.g. "refs.htm: No space left on device".
  explicit RuntimeError(int number, std::string detail = {});
  int number() const { return number_; }
  const std::string& detail() const { return detail_; }

 private:
  int number_;
  std::string detail_;
};

// The error line: "Error", the number text of the number and, when the
// number is below 241 and the location known, " at pgm-ctr:" and the location.
std::string error_message(int number, int location);

// The line an error stop writes to standard error:
// "quorvex: <detail, or the number's own words> (error N)" and a line end.
std::string error_report(int number, std::string_view detail = {});

}  // namespace quorvex
