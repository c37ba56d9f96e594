#include "posix/channels.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <utility>

#include "output/host_errors.hpp"
#include "posix/signals.hpp"
#include "posix/way_out.hpp"
#include "runtime/runtime_error.hpp"
#include "text/text.hpp"

static_assert(sizeof(off_t) >= 8, "build with _FILE_OFFSET_BITS=64: files past 2 GiB need 64-bit offsets");

namespace quorvex {

namespace {

// `name`: the file as the file system got it, for the message.
[[noreturn]] void fail_with_errno(int errno_value, const std::string& name) {
  // A reader of the pipe or FIFO that went away: the same quiet stop as
  // SIGPIPE, also when the signal itself is ignored.
  if (errno_value == EPIPE) throw StopSignal(SIGPIPE);
  throw RuntimeError(error_number_for_errno(errno_value), name + ": " + std::strerror(errno_value));
}

// An exclusive lock of each kind, taken without waiting: flock for another
// run of this program, a POSIX record lock for programs that use lockf or
// fcntl. errno when either is held elsewhere.
bool lock_whole_file(int fd) {
  int locked;
  while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (locked != 0) return false;
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;  // from the start, l_len 0: to any end
  while ((locked = ::fcntl(fd, F_SETLK, &whole)) != 0 && errno == EINTR) {
  }
  return locked == 0;
}

// Whether the file opened is the program's standard output or error (the
// same file, FIFO or pipe, reached by any name): the screen's transcript or
// the messages would be written into the bibliography. "" when it is not.
std::string_view standard_stream_of(const struct stat& file) {
  for (const auto& [fd, name] :
       {std::pair{STDOUT_FILENO, "standard output"}, std::pair{STDERR_FILENO, "standard error"}}) {
    struct stat stream {};
    if (::fstat(fd, &stream) == 0 && stream.st_dev == file.st_dev && stream.st_ino == file.st_ino) return name;
  }
  return {};
}

// Cuts the file to nothing; a signal that interrupts it has it tried again,
// unless a stop was asked for. errno when it fails.
bool empty_file(int fd) {
  while (::ftruncate(fd, 0) != 0) {
    if (errno != EINTR) return false;
    stop_if_requested();
  }
  return true;
}

// A disk file's blocks are allocated this far ahead of its writes.
constexpr off_t kAllocateAhead = 4 * 1024 * 1024;

[[noreturn]] void close_and_fail(File& file, const std::string& name) {
  const int e = errno;
  file.close_quietly();
  fail_with_errno(e, name);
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
  const std::string name(typed_name);
  const std::string device = output_device(name);
  if (is_open(channel)) throw RuntimeError(err::kChannelAlreadyOpen);
  if (device == "NULL:") {
    channels_[channel] = {Kind::kNull, File(), 0, 0, name};
  } else if (device == "SCRN:") {
    if (!screen_) throw RuntimeError(err::kDeviceUnavailable);  // channels without a screen
    channels_[channel] = {Kind::kScreen, File(), 0, 0, name};
  } else if (device == "CONS:") {
    channels_[channel] = {Kind::kConsoleOut, File(), 0, 0, "standard output"};
  } else if (!device.empty()) {
    const std::string path = port_device_path(device);
    File port = File::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (!port.is_open()) fail_with_errno(errno == ENOENT ? ENODEV : errno, path);  // the host has no such port
    channels_[channel] = {Kind::kPort, std::move(port), 0, 0, path};
  } else {
    // Open for writing, creating the file when it does not exist; not
    // emptied yet: another run may be writing it.
    const std::string on_disk = file_system_name(name);
    File file = File::open(on_disk.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    if (!file.is_open()) fail_with_errno(errno, on_disk);
    struct stat info {};
    if (::fstat(file.fd(), &info) != 0) close_and_fail(file, on_disk);
    Kind kind = Kind::kDeviceOrPipe;  // devices and pipes get plain writes
    // One writer a file: not the program's own standard output or error. A
    // device may be both (a terminal): its writes do not overwrite.
    if (const std::string_view stream = standard_stream_of(info);
        !stream.empty() && !S_ISCHR(info.st_mode) && !S_ISBLK(info.st_mode)) {
      file.close_quietly();
      throw RuntimeError(err::kWriteProtected, join(on_disk, ": is ", stream, ", not written"));
    }
    if (S_ISREG(info.st_mode)) {
      kind = Kind::kDiskFile;
      // One writer at a time: a run, or any other program, that holds the
      // file locked (flock or a POSIX record lock) keeps it.
      if (!lock_whole_file(file.fd())) {
        if (errno != EWOULDBLOCK && errno != EACCES) close_and_fail(file, on_disk);
        file.close_quietly();
        throw RuntimeError(err::kWriteProtected, on_disk + ": another program holds a lock on it");
      }
      // Emptied only when it holds something (looked at under the lock): on
      // some file systems (ext4) a file emptied is sent to the disk whole
      // when it is closed, its blocks allocated then and there, which a new
      // file need not wait for.
      if (::fstat(file.fd(), &info) != 0 || (info.st_size != 0 && !empty_file(file.fd())))
        close_and_fail(file, on_disk);
    }
    if (kind == Kind::kDiskFile) guard_file(file.fd());
    channels_[channel] = {kind, std::move(file), 0, 0, on_disk};
  }
}

// A disk file is written at the offset the channel keeps: pwrite takes no
// lock on the file's position, which write takes on every call once the
// process has a second thread (the workers that compose entries).
ssize_t Channels::write_at(int fd, const void* data, std::size_t size, off_t offset) {
  return offset >= 0 ? ::pwrite(fd, data, size, offset) : ::write(fd, data, size);
}

void Channels::write_bytes(OpenChannel& open, std::string_view bytes) {
  const int fd = open.fd();
  for (;;) {
    // Standard output ("CONS:") is not ours to make non-blocking: when it
    // looks full, the screen is shown before a write that may block.
    if (open.kind == Kind::kConsoleOut && screen_) {
      pollfd ready{fd, POLLOUT, 0};
      if (::poll(&ready, 1, 0) != 1) screen_->before_wait();
    }
    const ssize_t written = write_(fd, bytes.data(), bytes.size(), -1);
    if (written >= 0) {
      open.written += written;
      if (static_cast<std::size_t>(written) == bytes.size()) return;
      // Fewer bytes than asked: a pipe or a device takes part when that is
      // all it has room for; the rest follows.
      stop_if_requested();
      if (written == 0) throw RuntimeError(err::kDiskFull, open.name + ": " + std::strerror(ENOSPC));
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (errno == EINTR) {
      stop_if_requested();
    } else if (errno == EAGAIN) {
      wait_writable(fd);  // a pipe, FIFO or device that takes nothing now
    } else {
      fail_with_errno(errno, open.name);
    }
  }
}

void Channels::wait_writable(int fd) {
  pollfd ready{fd, POLLOUT, 0};
  // Someone watching sees every entry up to the one whose line waits.
  if (screen_) screen_->before_wait();
  while (wait_ready(&ready, 1, -1) < 0) {
    if (errno != EINTR) throw RuntimeError(err::kMediaError);
  }
}

Channels::OpenChannel& Channels::open_channel(int channel) {
  const auto it = channels_.find(channel);
  if (it == channels_.end()) throw RuntimeError(err::kChannelNotOpen);
  return it->second;
}

void Channels::write_line(int channel, std::initializer_list<std::string_view> texts) {
  OpenChannel& open = open_channel(channel);
  if (open.kind == Kind::kNull) return;
  if (open.kind == Kind::kScreen) return screen_->write_screen_line(texts);
  line_.clear();
  for (const std::string_view text : texts) line_ += text;
  line_ += kLineEnd;
  if (open.kind == Kind::kDiskFile) {
    const std::uint32_t end = static_cast<std::uint32_t>(line_.size());
    return write_lines(open, {line_, std::span(&end, 1)});
  }
  if (open.kind == Kind::kConsoleOut && screen_ && screen_->write_console_line(line_)) return;
  write_bytes(open, line_);
}

void Channels::write_entry_line(int channel, std::string_view line) {
  OpenChannel& open = open_channel(channel);
  if (open.kind == Kind::kNull) return;
  if (open.kind == Kind::kScreen) {
    const EntryLineTexts texts = entry_line_texts(line);
    return screen_->write_screen_line({texts.prefix, texts.entry, texts.end});
  }
  if (open.kind == Kind::kConsoleOut && screen_ && screen_->write_console_line(line)) return;
  write_bytes(open, line);
}

// "NULL:" too: nothing written, nothing to wait for, no write a line.
bool Channels::takes_many_lines(int channel) const { return writes_disk_file(channel) || writes_nothing(channel); }

void Channels::write_lines(int channel, const EntryLines& lines) { write_lines(open_channel(channel), lines); }

// Writes that only fill blocks allocated before cost a new file's write
// path much less than writes that make the file system reserve each page.
// The file's size stays that of its bytes, and the blocks past them are
// given back when it is closed or cut back. A file system that cannot
// allocate ahead, or a disk too full for it, has its file written as it
// is; so has a test's write function, which stands for the file system.
void Channels::allocate_ahead(OpenChannel& open, std::size_t size) {
  const off_t end = open.written + static_cast<off_t>(size);
  if (!open.allocating || write_ != write_at || end <= open.allocated) return;
  open.allocating =
      ::fallocate(open.fd(), FALLOC_FL_KEEP_SIZE, open.allocated, end + kAllocateAhead - open.allocated) == 0;
  if (open.allocating) open.allocated = end + kAllocateAhead;
}

void Channels::write_lines(OpenChannel& open, const EntryLines& batch) {
  const std::string_view lines = batch.bytes;
  const std::span<const std::uint32_t> ends = batch.ends;
  lines_stored_ = ends.size();
  if (lines.empty() || open.kind == Kind::kNull) return;
  allocate_ahead(open, lines.size());
  const off_t start = open.written;
  std::size_t done = 0;
  const auto stored_whole = [&] {  // the lines stored whole once `done` bytes are
    return static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), done) - ends.begin());
  };
  // A write that stores nothing of a request, and says no more.
  const auto full = [&] { return RuntimeError(err::kDiskFull, open.name + ": " + std::strerror(ENOSPC)); };
  try {
    while (done < lines.size()) {
      // A fault elsewhere is ending the program: nothing more is written.
      while (!begin_guarded_write()) ::pause();
      const ssize_t written = write_(open.fd(), lines.data() + done, lines.size() - done, open.written);
      end_guarded_write();
      if (written < 0) {
        if (errno != EINTR) fail_with_errno(errno, open.name);
        stop_if_requested();
        continue;
      }
      if (written == 0) throw full();
      done += static_cast<std::size_t>(written);
      open.written += written;
      const std::size_t whole = stored_whole();
      if (whole > 0) {
        open.whole_lines = start + static_cast<off_t>(ends[whole - 1]);
        guard_whole_lines(open.whole_lines);
      }
      // Fewer bytes than asked is no error (a file system that takes a
      // request in parts, a signal): the rest is written next, and only a
      // failing write tells why writing stopped. A stop that came
      // meanwhile ends the run here.
      if (done < lines.size()) stop_if_requested();
    }
  } catch (...) {
    lines_stored_ = stored_whole();
    throw;
  }
  lines_stored_ = ends.size();
}

void Channels::close_channel(int channel) {
  const auto it = channels_.find(channel);
  if (it == channels_.end()) return;
  if (it->second.kind == Kind::kDiskFile) {
    guard_file(-1);
    // The blocks allocated past its bytes go back: the file holds no more.
    if (it->second.allocated > it->second.written) {
      [[maybe_unused]] const int ignored = ::ftruncate(it->second.file.fd(), it->second.written);
    }
  }
  File file = std::move(it->second.file);
  const std::string name = std::move(it->second.name);
  channels_.erase(it);
  if (const int e = file.close(); e != 0) fail_with_errno(e, name);
}

void Channels::close_all() {
  while (!channels_.empty()) close_channel(channels_.begin()->first);
}

void Channels::close_all_quietly() noexcept {
  for (auto& [number, open] : channels_) {
    // Devices and pipes cannot be cut: they keep what they got.
    if (open.kind == Kind::kDiskFile) {
      guard_file(-1);
      if (open.written != open.whole_lines || open.allocated > open.whole_lines) {
        [[maybe_unused]] const int ignored = ::ftruncate(open.file.fd(), open.whole_lines);
      }
    }
    open.file.close_quietly();
  }
  channels_.clear();
}

}  // namespace quorvex
