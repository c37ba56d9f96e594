#include "posix/file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "posix/signals.hpp"

namespace quorvex {

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close_quietly();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

namespace {

// A FIFO or socket stays non-blocking: a write that would block is waited
// for in ppoll. Anything else is written blocking again, for a device that
// cannot be polled (a printer port) would always poll writable.
void writes_block_unless_a_pipe(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// How long the kernel gives a lease holder before it breaks the lease
// itself, and a second more.
int lease_break_ms() {
  int seconds = 45;  // the kernel's default
  if (FILE* f = std::fopen("/proc/sys/fs/lease-break-time", "r")) {
    if (std::fscanf(f, "%d", &seconds) != 1) seconds = 45;
    std::fclose(f);
  }
  return (seconds + 1) * 1000;
}

}  // namespace

File File::open(const char* path, int flags, mode_t mode) {
  // Opened without blocking: a FIFO without a reader fails at once (ENXIO)
  // and is tried again after a short wait that a stop signal ends; a
  // blocking open could not be ended by a stop that came just before it.
  // So is a file another process holds a lease on (EWOULDBLOCK): the first
  // try asks the holder to give it up, and the kernel breaks it after its
  // lease-break time if the holder does not.
  constexpr int kRetryMs = 50;
  int lease_wait_ms = -1;  // not yet waiting for a lease
  for (;;) {
    const int fd = ::open(path, flags | O_NONBLOCK, mode);
    if (fd >= 0) {
      writes_block_unless_a_pipe(fd);
      return File(fd);
    }
    struct stat info {};
    const int e = errno;
    if (e == EINTR) {
      stop_if_requested();
    } else if (e == ENXIO && ::stat(path, &info) == 0 && S_ISFIFO(info.st_mode)) {
      if (wait_ready(nullptr, 0, kRetryMs) < 0 && errno != EINTR) return File();
    } else if (e == EWOULDBLOCK && lease_wait_ms != 0 && ::stat(path, &info) == 0 && S_ISREG(info.st_mode)) {
      if (lease_wait_ms < 0) lease_wait_ms = lease_break_ms();
      lease_wait_ms = std::max(lease_wait_ms - kRetryMs, 0);
      if (wait_ready(nullptr, 0, kRetryMs) < 0 && errno != EINTR) return File();
    } else {
      errno = e;
      return File();
    }
  }
}

int File::close() {
  const int fd = fd_;
  fd_ = -1;
  // After EINTR the descriptor is gone on Linux: nothing to retry.
  return fd >= 0 && ::close(fd) != 0 && errno != EINTR ? errno : 0;
}

void File::close_quietly() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace quorvex
