#include "output/host_errors.hpp"

#include <cerrno>
#include <utility>

#include "runtime/runtime_error.hpp"

namespace quorvex {

namespace {

// Host failures sorted into the conditions of the error table.
// clang-format off
constexpr std::pair<int, int> kErrnoTable[] = {
    {ENOENT, err::kPathNotFound},        // a missing directory on the way (a missing file is created)
    {ENOTDIR, err::kPathNotFound},
    {ELOOP, err::kPathNotFound},
    {ENAMETOOLONG, err::kBadFileName},   // a component (or the whole name) too long
    {EACCES, err::kAccessDenied},
    {EPERM, err::kAccessDenied},
    {EISDIR, err::kAccessDenied},
    {EROFS, err::kWriteProtected},
    {ETXTBSY, err::kWriteProtected},     // sharing violation
    {EBUSY, err::kWriteProtected},       // also: another run holds the file's lock
    {EMFILE, err::kTooManyFiles},
    {ENFILE, err::kTooManyFiles},
    {ENOSPC, err::kDiskFull},
    {EDQUOT, err::kDiskFull},
    {EFBIG, err::kDiskFull},             // beyond a file-size limit
    {EIO, err::kMediaError},
    {ENOMEM, err::kOutOfMemory},
    {ENODEV, err::kDeviceUnavailable},
    {ENXIO, err::kDeviceUnavailable},
    {EXDEV, err::kDifferentDevice},
    {EAGAIN, err::kDriveNotReady},
    {EBADF, err::kInternalError},
    {EINVAL, err::kInternalError},
};
// clang-format on

}  // namespace

int error_number_for_errno(int errno_value) {
  for (const auto& [host, number] : kErrnoTable) {
    if (host == errno_value) return number;
  }
  return err::kAccessDenied;  // any other host failure, like an unlisted extended error
}

}  // namespace quorvex
