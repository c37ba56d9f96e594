#pragma once
#include <stdexcept>
#include <string>

namespace quorvex {

class Console;
class Channels;

// Error numbers the program can stop with.
namespace err {
inline constexpr int kIllegalFunction = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kSubscriptOutOfRange = 9;
inline constexpr int kDivisionByZero = 11;
inline constexpr int kTextTooLong = 15;
inline constexpr int kPrinterOutOfPaper = 27;
inline constexpr int kBadFileMode = 51;
inline constexpr int kChannelNotOpen = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kKeyboardForOutput = 54;
inline constexpr int kChannelAlreadyOpen = 55;
inline constexpr int kGeneralFailure = 57;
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

// A run-time error. Thrown by the runtime services; the program's top level
// catches it and performs the error stop. The location is filled in by the
// driver step that was running when it is not known where it is raised.
class RuntimeError : public std::runtime_error {
 public:
  explicit RuntimeError(int number, int location = 0);
  int number() const { return number_; }
  int location() const { return location_; }
  void set_location(int location) { location_ = location; }

 private:
  int number_;
  int location_;
};

// Error number for a failure the operating system reports as errno.
int error_number_for_errno(int errno_value);

// The error line: "Error", the number text of the number and, when the
// number is below 241 and the location known, " at pgm-ctr:" and the location.
std::string error_message(int number, int location);

// The normal end: every channel still open closed, nothing printed, the
// screen shown as it stands. Returns the exit status, 0.
int end_program(Console& console, Channels& channels);

// The error stop: a line end on the console, the error line (no line end
// after it), then the end as above, with failures while closing ignored.
// Returns the exit status the process should end with: the error number.
int error_stop(Console& console, Channels& channels, int number, int location);

}  // namespace quorvex
