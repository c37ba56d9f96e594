#include "terminal/descriptors.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "posix/signals.hpp"

namespace quorvex {

int write_all(int fd, std::string_view bytes, bool patient, bool (*still_ours)(), std::size_t* written) {
  constexpr int kPatienceMs = 200;
  constexpr std::size_t kPiece = 512;  // a writable pipe or terminal takes this much without blocking
  std::size_t done_here = 0;
  std::size_t& done = written ? *written : done_here;
  done = 0;
  while (!bytes.empty()) {
    if (still_ours && !still_ours()) return 0;
    // A stop already asked for: do not start a write that may block for good.
    if (patient && pending_stop_signal() != 0) return EINTR;
    if (!patient) {
      pollfd ready{fd, POLLOUT, 0};
      if (::poll(&ready, 1, kPatienceMs) <= 0) return ETIMEDOUT;
    }
    const ssize_t n = ::write(fd, bytes.data(), patient ? bytes.size() : std::min(bytes.size(), kPiece));
    if (n >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      done += static_cast<std::size_t>(n);
    } else if (errno == EAGAIN) {
      // A non-blocking descriptor: wait, never drop; a stop ends the wait.
      pollfd ready{fd, POLLOUT, 0};
      if (patient && wait_ready(&ready, 1, -1, [] {}) < 0 && errno != EINTR) return errno;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

int write_within(int fd, const char* bytes, std::size_t length, const timespec& since, int limit_ms) noexcept {
  // The last output matters most (the give-back): a failing write is tried
  // again, a few times, within the limit.
  int failures = 0;
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n > 0) {
      bytes += n;
      length -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR && ++failures == 3) return errno;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const long spent_ms = (now.tv_sec - since.tv_sec) * 1000 + (now.tv_nsec - since.tv_nsec) / 1000000;
    if (spent_ms >= limit_ms) return ETIMEDOUT;
    pollfd ready{fd, POLLOUT, 0};
    ::poll(&ready, 1, static_cast<int>(limit_ms - spent_ms));
  }
  return 0;
}

void TerminalWriter::write(std::string& out) {
  if (out.empty()) return;
  const bool ours = !still_ours_ || still_ours_();
  const int result = !finishing_ ? write_all(fd_, out, true, still_ours_)
                     : ours      ? write_within(fd_, out.data(), out.size(), since_, kWayOutMs)
                                 : 0;
  out.clear();
  if (result != 0 && result != EINTR && result != ETIMEDOUT) note_stop_signal(SIGHUP);
  if (result != 0 && !finishing_) stop_if_requested();
}

int DescriptorSink::write(std::string_view bytes, bool patient, std::size_t& written) {
  const int result = write_all(fd_, bytes, patient, nullptr, &written);
  if (result == EPIPE) note_stop_signal(SIGPIPE);
  return result;
}

}  // namespace quorvex
