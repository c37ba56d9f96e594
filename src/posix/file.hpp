#pragma once
#include <sys/types.h>

namespace quorvex {

// An open file of the operating system, owned: closed when this goes.
// Failures come back as errno values; what they mean is the caller's
// business.
class File {
 public:
  File() = default;
  explicit File(int fd) : fd_(fd) {}
  File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { close_quietly(); }

  // Opens `path` without blocking, so that a FIFO without a reader is
  // waited for until one comes or a stop is asked for. A FIFO or socket is
  // left non-blocking, anything else blocking. errno on failure.
  static File open(const char* path, int flags, mode_t mode = 0);

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // 0, or errno.
  int close();
  void close_quietly() noexcept;

 private:
  int fd_ = -1;
};

}  // namespace quorvex
