/*
 * Holds error_number_for_errno to a fixed table in which several errno values may share one
 * number.
 */
#include "output/host_errors.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "runtime/runtime_error.hpp"

namespace quorvex {
namespace {

TEST(ErrnoMapping, HostFailuresMapToTheirNumbers) {
  const struct {
    int host;
    int number;
  } cases[] = {{ENOENT, 76}, {ENOTDIR, 76}, {EACCES, 75}, {EPERM, 75},   {EISDIR, 75},   {EROFS, 70}, {EMFILE, 67},
               {ENFILE, 67}, {ENOSPC, 61},  {EFBIG, 61},  {EDQUOT, 61},  {EIO, 72},      {ENOMEM, 7}, {ENODEV, 68},
               {ENXIO, 68},  {EXDEV, 74},   {EBADF, 51},  {ETXTBSY, 70}, {EOVERFLOW, 75}};
  // A mismatch does not end the loop, so one run reports every wrong row by its errno value.
  for (const auto& c : cases) EXPECT_EQ(error_number_for_errno(c.host), c.number) << c.host;
}

}  // namespace
}  // namespace quorvex
