#include "runtime/channel.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/cp437.hpp"
#include "runtime/console.hpp"
#include "runtime/error_stop.hpp"
#include "runtime/stop_request.hpp"

namespace quorvex {

namespace {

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
  // A reader of the pipe or FIFO that went away: the same quiet stop as
  // SIGPIPE, also when the signal itself is ignored.
  if (errno_value == EPIPE) throw StopSignal(SIGPIPE);
  throw RuntimeError(error_number_for_errno(errno_value));
}

// An open can block (a FIFO without a reader): a stop signal ends the wait.
int open_retrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  while ((fd = ::open(path, flags, mode)) < 0 && errno == EINTR) stop_if_requested();
  return fd;
}

// The file system speaks UTF-8: bytes above 127 of a typed name (code page
// 437) become the characters they show, so `ls` lists the name as typed.
std::string name_on_disk(std::string_view name) {
  std::string out;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x80) out += c;
    else out += cp437_glyph(static_cast<unsigned char>(c));
  }
  return out;
}

[[noreturn]] void close_and_fail(int fd) {
  const int e = errno;
  ::close(fd);
  fail_with_errno(e);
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
  // Byte 0 (a key without a character) would cut the name short at the
  // operating system, and another file would be written.
  const std::string name(typed_name);
  if (name.empty() || name.find_first_of(std::string_view("*?\0", 3)) != std::string::npos) {
    throw RuntimeError(err::kBadFileName);
  }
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
    // Open for writing, creating the file when it does not exist; not
    // emptied yet: another run may be writing it.
    const int fd = open_retrying(name_on_disk(name).c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) fail_with_errno(errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0) close_and_fail(fd);
    Kind kind = Kind::kCharacterDevice;  // devices and pipes get plain writes
    if (S_ISREG(info.st_mode)) {
      kind = Kind::kDiskFile;
      // One writer at a time: a run that finds the file locked leaves it alone.
      int locked;
      while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
      }
      if (locked != 0) {
        if (errno == EWOULDBLOCK) errno = EBUSY;
        close_and_fail(fd);
      }
      if (::ftruncate(fd, 0) != 0) close_and_fail(fd);
    }
    open_[channel] = {kind, fd};
  }
}

void Channels::write_bytes(Open& open, std::string_view bytes) {
  for (;;) {
    const ssize_t written =
        write_ ? write_(open.fd, bytes.data(), bytes.size()) : ::write(open.fd, bytes.data(), bytes.size());
    if (written >= 0) {
      open.written += written;
      if (static_cast<std::size_t>(written) == bytes.size()) return;
      // Fewer bytes than asked: on a disk file the disk is full. A pipe or a
      // device stores part when a signal comes: a stop ends the run, any
      // other signal lets the rest follow.
      if (open.kind == Kind::kDiskFile) throw RuntimeError(err::kDiskFull);
      stop_if_requested();
      if (written == 0) throw RuntimeError(err::kDiskFull);
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (errno == EINTR) {
      stop_if_requested();  // a write to a pipe can block: a stop signal ends the wait
    } else if (errno == EAGAIN) {
      pollfd ready{open.fd, POLLOUT, 0};  // a non-blocking descriptor: wait, never drop
      if (::poll(&ready, 1, -1) < 0 && errno == EINTR) stop_if_requested();
    } else {
      fail_with_errno(errno);
    }
  }
}

void Channels::write_text(int channel, std::string_view text) {
  const auto it = open_.find(channel);
  if (it == open_.end()) throw RuntimeError(err::kChannelNotOpen);
  switch (it->second.kind) {
    case Kind::kNull: return;
    case Kind::kScreen: screen_device_->print_text(text); return;
    case Kind::kConsoleOut:
      if (console_on_screen_ && screen_device_) return screen_device_->write_console_device(text);
      show_screen_first();
      [[fallthrough]];
    default: write_bytes(it->second, text); return;
  }
}

void Channels::show_screen_first() {
  // Standard output also carries the screen: what it shows comes first.
  if (screen_device_) screen_device_->before_other_output();
}

void Channels::write_line_end(int channel) {
  const auto it = open_.find(channel);
  if (it == open_.end()) throw RuntimeError(err::kChannelNotOpen);
  switch (it->second.kind) {
    case Kind::kNull: return;
    case Kind::kScreen: screen_device_->end_line(); return;
    case Kind::kConsoleOut:
      if (console_on_screen_ && screen_device_) return screen_device_->write_console_device("\r\n");
      show_screen_first();
      [[fallthrough]];
    default:
      write_bytes(it->second, "\r\n");
      it->second.whole_lines = it->second.written;
      return;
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
    // Devices and pipes cannot be cut: they keep what they got.
    if (open.kind == Kind::kDiskFile && open.written != open.whole_lines) {
      [[maybe_unused]] const int ignored = ::ftruncate(open.fd, open.whole_lines);
    }
    if (open.fd >= 0 && open.kind != Kind::kConsoleOut) ::close(open.fd);
  }
  open_.clear();
}

}  // namespace quorvex
