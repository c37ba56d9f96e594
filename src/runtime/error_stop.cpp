#include "runtime/error_stop.hpp"

#include <cerrno>
#include <utility>

#include "runtime/channel.hpp"
#include "runtime/console.hpp"
#include "runtime/number_text.hpp"

namespace quorvex {

RuntimeError::RuntimeError(int number, int location)
    : std::runtime_error(error_message(number, location)), number_(number), location_(location) {}

namespace {

// Host failures sorted into the conditions of the error table.
constexpr std::pair<int, int> kErrnoTable[] = {
    {ENOENT, err::kPathNotFound},       // a missing directory on the way (a missing file is created)
    {ENOTDIR, err::kPathNotFound},
    {ELOOP, err::kPathNotFound},
    {ENAMETOOLONG, err::kBadFileName},  // a component (or the whole name) too long
    {EACCES, err::kAccessDenied},
    {EPERM, err::kAccessDenied},
    {EISDIR, err::kAccessDenied},
    {EROFS, err::kWriteProtected},
    {ETXTBSY, err::kWriteProtected},    // sharing violation
    {EBUSY, err::kWriteProtected},
    {EMFILE, err::kTooManyFiles},
    {ENFILE, err::kTooManyFiles},
    {ENOSPC, err::kDiskFull},
    {EDQUOT, err::kDiskFull},
    {EFBIG, err::kDiskFull},
    {EIO, err::kMediaError},
    {ENOMEM, err::kOutOfMemory},
    {ENODEV, err::kDeviceUnavailable},
    {ENXIO, err::kDeviceUnavailable},
    {EXDEV, err::kDifferentDevice},
    {EAGAIN, err::kDriveNotReady},
    {EBADF, err::kBadFileMode},
    {EINVAL, err::kBadFileMode},
};

}  // namespace

int error_number_for_errno(int errno_value) {
  for (const auto& [host, number] : kErrnoTable) {
    if (host == errno_value) return number;
  }
  return err::kAccessDenied;  // any other host failure, like an unlisted extended error
}

std::string error_message(int number, int location) {
  std::string text = "Error" + number_text(static_cast<float>(number));
  if (number < 241 && location != 0) {
    text += " at pgm-ctr:";
    text += number_text(static_cast<float>(location));
  }
  return text;
}

int end_program(Console& console, Channels& channels) {
  channels.close_all();
  console.flush();
  return 0;
}

int error_stop(Console& console, Channels& channels, int number, int location) {
  console.end_line();
  console.print_text(error_message(number, location));
  channels.close_all_quietly();
  console.flush();
  return number;
}

}  // namespace quorvex
