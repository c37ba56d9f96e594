/*
 * Carries one output channel to a file, standard output, the screen or nowhere, as the name given
 * at opening decides. Opening sets the kind, and the writing calls check the channel, then branch
 * on that kind. Bytes for a descriptor go through one loop that counts what was really written. A
 * second count holds the length to which a file is cut back when it is closed quietly with more
 * written.
 */
#include "wasi/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "output/host_errors.hpp"
#include "runtime/runtime_error.hpp"

namespace quorvex {

void WasiFiles::fail(int errno_value) const {
  throw RuntimeError(error_number_for_errno(errno_value), name_ + ": " + std::strerror(errno_value));
}

void WasiFiles::open_output(int channel, std::string_view name) {
  const std::string device = output_device(name);
  if (kind_ != Kind::kNone) throw RuntimeError(err::kChannelAlreadyOpen);
  name_ = device.empty() ? file_system_name(name) : std::string(name);
  if (device == "NULL:") {
    kind_ = Kind::kNull;
  } else if (device == "SCRN:") {
    kind_ = Kind::kScreen;
  } else if (device == "CONS:") {
    kind_ = Kind::kConsole;
    name_ = "standard output";
  } else if (!device.empty()) {
    throw RuntimeError(err::kDeviceUnavailable, name_ + ": no such device here");
  } else {
    fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    // The kind is still kNone here, so a failed open leaves the channel closed.
    if (fd_ < 0) fail(errno);
    kind_ = Kind::kFile;
  }
  channel_ = channel;
  // O_TRUNC has emptied the file, so both counts also serve as offsets from its start.
  written_ = whole_lines_ = 0;
}

void WasiFiles::check_open(int channel) const {
  if (kind_ == Kind::kNone || channel != channel_) throw RuntimeError(err::kChannelNotOpen);
}

void WasiFiles::write_bytes(std::string_view bytes) {
  const int fd = kind_ == Kind::kConsole ? STDOUT_FILENO : fd_;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(errno);
    // A write that takes nothing counts as a full disk; trying again could loop for ever.
    if (n == 0) fail(ENOSPC);
    // Counted after each partial write, so the total is exact even when a later one fails.
    written_ += n;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void WasiFiles::write_line(int channel, std::initializer_list<std::string_view> texts) {
  check_open(channel);
  if (kind_ == Kind::kNull) return;
  if (kind_ == Kind::kScreen) return screen_.write_screen_line(texts);
  line_.clear();
  for (const std::string_view text : texts) line_ += text;
  line_ += kLineEnd;
  if (kind_ == Kind::kConsole && screen_.write_console_line(line_)) return;
  write_bytes(line_);
  whole_lines_ = written_;
}

bool WasiFiles::takes_many_lines(int channel) const {
  return channel == channel_ && (kind_ == Kind::kFile || kind_ == Kind::kNull);
}

void WasiFiles::write_entry_line(int channel, std::string_view line) {
  check_open(channel);
  if (kind_ == Kind::kNull) return;
  if (kind_ == Kind::kScreen) {
    const EntryLineTexts texts = entry_line_texts(line);
    return screen_.write_screen_line({texts.prefix, texts.entry, texts.end});
  }
  if (kind_ == Kind::kConsole && screen_.write_console_line(line)) return;
  write_bytes(line);
}

void WasiFiles::write_lines(int channel, const EntryLines& lines) {
  check_open(channel);
  lines_stored_ = 0;
  if (kind_ == Kind::kFile) {
    const long long start = written_;
    try {
      write_bytes(lines.bytes);
    } catch (...) {
      const auto done = static_cast<std::uint32_t>(written_ - start);
      // With ends 10, 25, 40 and 30 bytes done, upper_bound stops at 40: two lines are stored and
      // the file's good length is start + 25. An end equal to the bytes done counts as stored.
      lines_stored_ =
          static_cast<std::size_t>(std::upper_bound(lines.ends.begin(), lines.ends.end(), done) - lines.ends.begin());
      whole_lines_ = start + (lines_stored_ == 0 ? 0 : lines.ends[lines_stored_ - 1]);
      throw;
    }
    whole_lines_ = written_;
  }
  lines_stored_ = lines.size();
}

void WasiFiles::close_all() {
  if (kind_ == Kind::kNone) return;
  // The state is reset before the close, so a failing close still leaves the channel closed and
  // the descriptor is not closed twice.
  const int fd = std::exchange(fd_, -1);
  kind_ = Kind::kNone;
  if (fd >= 0 && ::close(fd) != 0) fail(errno);
}

void WasiFiles::close_all_quietly() noexcept {
  // Only a file has a descriptor here, so standard output is neither cut nor closed.
  if (fd_ >= 0) {
    // A write that failed part-way leaves no torn line.
    if (written_ != whole_lines_) {
      [[maybe_unused]] const int ignored = ::ftruncate(fd_, whole_lines_);
    }
    ::close(fd_);
  }
  fd_ = -1;
  kind_ = Kind::kNone;
}

}  // namespace quorvex
