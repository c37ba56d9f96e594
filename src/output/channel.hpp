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

#include "output/file.hpp"

namespace quorvex {

// Where "SCRN:" and "CONS:" lead, and who shows the screen before a write
// waits: the program's, handed to the channels.
class ChannelScreen {
 public:
  virtual ~ChannelScreen() = default;
  // A line of "SCRN:": its texts printed as the screen prints any text,
  // then the screen line ended.
  virtual void write_screen_line(std::initializer_list<std::string_view> texts) = 0;
  // A line of "CONS:" (its CR LF included): true when it was shown through
  // the screen (standard output is the terminal the screen is drawn on);
  // false when it is to be written to standard output, and what the
  // screen shows there has been written first.
  virtual bool write_console_line(std::string_view line) = 0;
  // A write is about to wait: everything made so far is shown.
  virtual void before_wait() = 0;
};

// The numbered output channels. A device, pipe or FIFO gets one write call
// a line, as it comes: its reader expects lines as they are made, and it
// cannot be cut back. A disk file gets whole lines many together, as its
// writer hands them over (write_lines; the heading through
// write_held_lines): one write a line would be most of a run's time. A
// line a failure tore is cut back on a disk file.
class Channels {
 public:
  enum class Kind { kDiskFile, kDeviceOrPipe, kNull, kScreen, kConsoleOut, kPort };

  // The write call: at `offset` (a disk file), or at the file's position
  // when it is -1 (a device or pipe). Tests substitute their own to see or
  // fail the calls.
  using WriteFunction = ssize_t (*)(int fd, const void* data, std::size_t size, off_t offset);
  static ssize_t write_at(int fd, const void* data, std::size_t size, off_t offset);

  // `screen` shows "SCRN:" and "CONS:"; without one "SCRN:" is unavailable.
  explicit Channels(ChannelScreen* screen = nullptr) : screen_(screen) {}
  ~Channels();
  Channels(const Channels&) = delete;
  Channels& operator=(const Channels&) = delete;

  void set_write_function(WriteFunction write) { write_ = write; }

  // Opens `name` for sequential output as `channel`. The name is used whole,
  // as typed; the device names ("NULL:", "KYBD:", "SCRN:", "CONS:",
  // "LPT1:".."LPT3:", "COM1:".."COM4:") are recognised by their first five
  // characters in any case. A disk file is locked against a second writer
  // (error 70 when another program holds it), refused with error 70 when it
  // is standard output, then emptied. A FIFO or pipe is written
  // non-blocking: a write that would block is waited for in ppoll, which a
  // stop signal ends.
  void open_output(int channel, std::string_view name);
  // Writes one line: its texts one after the other, then the line end
  // (CR LF). A device, pipe or FIFO gets it with one write call (more only
  // where it takes part of it); a disk file holds it until its held lines
  // are written. "SCRN:" prints each text as the screen prints any text,
  // then ends the screen line.
  void write_line(int channel, std::initializer_list<std::string_view> texts);
  // Whether `channel` holds its lines (a disk file).
  bool holds_lines(int channel) const;
  // Writes the lines `channel` holds. Where a write stores only part of
  // them, the file keeps the lines stored whole, lines_stored() tells how
  // many of the held ones those are, and the error is the one the first
  // line not stored whole would have met written alone.
  void write_held_lines(int channel);
  // Writes whole lines to a disk file's channel, as write_held_lines writes
  // the lines it holds: line i ends at ends[i] of `lines`.
  void write_lines(int channel, std::string_view lines, std::span<const std::uint32_t> ends);
  std::size_t lines_stored() const { return lines_stored_; }
  // Closing a channel that is not open does nothing.
  void close_channel(int channel);
  void close_all();
  // For the error stop and a stop signal: closes everything and ignores any
  // failure. A disk file is cut back to its last whole line first, so that
  // a write stopped half-way leaves no torn line.
  void close_all_quietly() noexcept;

  bool is_open(int channel) const { return channels_.count(channel) != 0; }
  Kind kind(int channel) const { return channels_.at(channel).kind; }

 private:
  struct OpenChannel {
    Kind kind;
    File file;                             // the file, device or pipe; none for the named devices but ports
    off_t written = 0;                     // bytes written so far (disk files are written from 0 on)
    off_t whole_lines = 0;                 // where the last line end written ends
    std::string name;                      // as the file system got it ("standard output" for CONS:), for messages
    std::string held;                      // a disk file's lines not yet written
    std::vector<std::uint32_t> held_ends;  // where each of them ends in `held`
    // Where writes go: the file, or standard output for "CONS:".
    int fd() const { return kind == Kind::kConsoleOut ? 1 : file.fd(); }
  };
  void write_lines(OpenChannel& open, std::string_view lines, std::span<const std::uint32_t> ends);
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
