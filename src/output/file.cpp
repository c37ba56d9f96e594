/*
 * Owns at most one descriptor, -1 meaning none; each way of giving it up resets the field, so it
 * is not closed twice.
 */
#include "output/file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "text/stop_request.hpp"

namespace quorvex {

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close_quietly();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

File File::open(const char* path, int flags, mode_t mode) {
  int fd;
  while ((fd = ::open(path, flags, mode)) < 0 && errno == EINTR) stop_if_requested();
  return File(fd);
}

int File::close() {
  const int fd = fd_;
  // Cleared before the close, so that even a failed one leaves nothing to close again.
  fd_ = -1;
  // After EINTR the descriptor is gone on Linux: nothing to retry.
  return fd >= 0 && ::close(fd) != 0 && errno != EINTR ? errno : 0;
}

void File::close_quietly() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace quorvex
