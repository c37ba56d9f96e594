#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output/output.hpp"
#include "posix/file.hpp"

namespace quorvex {

// The numbered output channels of a POSIX system: files, devices, pipes
// and FIFOs, and the named devices. A disk file is written at offsets of
// its own (pwrite), whole lines at a time.
class Channels final : public Output {
 public:
  enum class Kind { kDiskFile, kDeviceOrPipe, kNull, kScreen, kConsoleOut, kPort };

  // The write call: at `offset` (a disk file), or at the file's position
  // when it is -1 (a device or pipe). Tests substitute their own to see or
  // fail the calls.
  using WriteFunction = ssize_t (*)(int fd, const void* data, std::size_t size, off_t offset);
  static ssize_t write_at(int fd, const void* data, std::size_t size, off_t offset);

  // `screen` shows "SCRN:" and "CONS:"; without one "SCRN:" is unavailable.
  explicit Channels(ChannelScreen* screen = nullptr) : screen_(screen) {}
  ~Channels() override;
  Channels(const Channels&) = delete;
  Channels& operator=(const Channels&) = delete;

  void set_write_function(WriteFunction write) { write_ = write; }

  // Opens `name` for sequential output as `channel`. The name is used
  // whole, as typed. A disk file is locked against a second writer (error
  // 70 when another program holds it), refused with error 70 when it is
  // standard output, then emptied. A FIFO or pipe is written non-blocking:
  // a write that would block is waited for in ppoll, which a stop signal
  // ends.
  void open_output(int channel, std::string_view name) override;
  void write_line(int channel, std::initializer_list<std::string_view> texts) override;
  bool takes_many_lines(int channel) const override;
  void write_entry_line(int channel, std::string_view line) override;
  void write_lines(int channel, const EntryLines& lines) override;
  std::size_t lines_stored() const override { return lines_stored_; }
  // Closing a channel that is not open does nothing.
  void close_channel(int channel);
  void close_all() override;
  void close_all_quietly() noexcept override;

  bool is_open(int channel) const { return channels_.count(channel) != 0; }
  bool writes_disk_file(int channel) const { return is_kind(channel, Kind::kDiskFile); }
  bool writes_nothing(int channel) const { return is_kind(channel, Kind::kNull); }

 private:
  bool is_kind(int channel, Kind kind) const {
    const auto it = channels_.find(channel);
    return it != channels_.end() && it->second.kind == kind;
  }
  struct OpenChannel {
    Kind kind;
    File file;               // the file, device or pipe; none for the named devices but ports
    off_t written = 0;       // bytes written so far (disk files are written from 0 on)
    off_t whole_lines = 0;   // where the last line end written ends
    std::string name;        // as the file system got it ("standard output" for CONS:), for messages
    off_t allocated = 0;     // a disk file's blocks allocated ahead of its writes, up to here
    bool allocating = true;  // until the file system refuses
    // Where writes go: the file, or standard output for "CONS:".
    int fd() const { return kind == Kind::kConsoleOut ? 1 : file.fd(); }
  };
  OpenChannel& open_channel(int channel);
  void write_lines(OpenChannel& open, const EntryLines& lines);
  void allocate_ahead(OpenChannel& open, std::size_t size);
  // One line to a device, pipe or FIFO, retried until all of it is taken.
  void write_bytes(OpenChannel& open, std::string_view bytes);
  // Waits until `fd` takes bytes again; the screen is shown first.
  void wait_writable(int fd);

  std::map<int, OpenChannel> channels_;
  ChannelScreen* screen_;
  WriteFunction write_ = write_at;
  std::string line_;  // the line being written, kept from line to line
  std::size_t lines_stored_ = 0;
};

// The host device behind a port name ("LPT1:" .. "COM4:"), or "" if none.
std::string port_device_path(std::string_view device_name);

}  // namespace quorvex
