#pragma once

namespace quorvex {

// The error number for a failure the operating system reports as errno;
// 75 (access denied) for any the table does not list.
int error_number_for_errno(int errno_value);

}  // namespace quorvex
