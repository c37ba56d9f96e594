#include "runtime/channel.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/console.hpp"
#include "runtime/error_stop.hpp"

namespace quorvex {

namespace {

constexpr std::size_t kMaxNameLength = 255;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The device a name begins with, upper-cased, or "" for a file system name.
std::string device_prefix(std::string_view name) {
  static constexpr std::string_view kDevices[] = {"NULL:", "KYBD:", "SCRN:", "CONS:", "LPT1:", "LPT2:",
                                                  "LPT3:", "COM1:", "COM2:", "COM3:", "COM4:"};
  if (name.size() < 5) return {};
  std::string head;
  for (std::size_t i = 0; i < 5; ++i) head += upper(name[i]);
  for (const auto device : kDevices) {
    if (head == device) return head;
  }
  return {};
}

[[noreturn]] void fail_with_errno(int errno_value) {
  throw RuntimeError(error_number_for_errno(errno_value));
}

int open_retrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

std::string port_device_path(std::string_view device_name) {
  const std::string head = device_prefix(device_name);
  if (head.rfind("LPT", 0) == 0) return "/dev/lp" + std::to_string(head[3] - '1');
  if (head.rfind("COM", 0) == 0) return "/dev/ttyS" + std::to_string(head[3] - '1');
  return {};
}

Channels::~Channels() { close_all_quietly(); }

void Channels::open_output(int channel, std::string_view typed_name) {
  const std::string name(typed_name.substr(0, kMaxNameLength));
  if (name.empty() || name.find_first_of("*?") != std::string::npos) throw RuntimeError(err::kBadFileName);
  if (is_open(channel)) throw RuntimeError(err::kChannelAlreadyOpen);

  const std::string device = device_prefix(name);
  if (device == "NULL:") {
    open_[channel] = {Kind::kNull, -1};
  } else if (device == "KYBD:") {
    throw RuntimeError(err::kKeyboardForOutput);
  } else if (device == "SCRN:") {
    if (!screen_device_) throw RuntimeError(err::kDeviceUnavailable);  // channels without a console
    open_[channel] = {Kind::kScreen, -1};
  } else if (device == "CONS:") {
    open_[channel] = {Kind::kConsoleOut, STDOUT_FILENO};
  } else if (!device.empty()) {
    const int fd = open_retrying(port_device_path(device).c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) fail_with_errno(errno == ENOENT ? ENODEV : errno);  // the host has no such port
    open_[channel] = {Kind::kPort, fd};
  } else {
    // Open for writing, creating the file when it does not exist.
    const int fd = open_retrying(name.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) fail_with_errno(errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
      const int e = errno;
      ::close(fd);
      fail_with_errno(e);
    }
    Kind kind = Kind::kCharacterDevice;  // devices and pipes get plain writes
    if (S_ISREG(info.st_mode)) {
      kind = Kind::kDiskFile;
      if (::ftruncate(fd, 0) != 0) {
        const int e = errno;
        ::close(fd);
        fail_with_errno(e);
      }
    }
    open_[channel] = {kind, fd};
  }
}

void Channels::write_bytes(const Open& open, std::string_view bytes) {
  ssize_t written;
  do {
    written = write_ ? write_(open.fd, bytes.data(), bytes.size()) : ::write(open.fd, bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  if (written < 0) fail_with_errno(errno);
  if (static_cast<std::size_t>(written) < bytes.size()) throw RuntimeError(err::kDiskFull);
}

void Channels::write_text(int channel, std::string_view text) {
  const auto it = open_.find(channel);
  if (it == open_.end()) throw RuntimeError(err::kChannelNotOpen);
  switch (it->second.kind) {
    case Kind::kNull: return;
    case Kind::kScreen: screen_device_->print_text(text); return;
    case Kind::kConsoleOut: show_screen_first(); [[fallthrough]];
    default: write_bytes(it->second, text); return;
  }
}

void Channels::show_screen_first() {
  // Standard output also carries the screen: what it shows comes first.
  if (screen_device_) screen_device_->flush();
}

void Channels::write_line_end(int channel) {
  const auto it = open_.find(channel);
  if (it == open_.end()) throw RuntimeError(err::kChannelNotOpen);
  switch (it->second.kind) {
    case Kind::kNull: return;
    case Kind::kScreen: screen_device_->end_line(); return;
    case Kind::kConsoleOut: show_screen_first(); [[fallthrough]];
    default: write_bytes(it->second, "\r\n"); return;
  }
}

void Channels::close_channel(int channel) {
  const auto it = open_.find(channel);
  if (it == open_.end()) return;
  const Open open = it->second;
  open_.erase(it);
  if (open.fd >= 0 && open.kind != Kind::kConsoleOut && ::close(open.fd) != 0 && errno != EINTR) {
    fail_with_errno(errno);
  }
}

void Channels::close_all() {
  while (!open_.empty()) close_channel(open_.begin()->first);
}

void Channels::close_all_quietly() noexcept {
  for (const auto& [number, open] : open_) {
    if (open.fd >= 0 && open.kind != Kind::kConsoleOut) ::close(open.fd);
  }
  open_.clear();
}

}  // namespace quorvex
