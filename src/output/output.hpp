#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "output/bibliography.hpp"

namespace quorvex {

// Where "SCRN:" and "CONS:" lead, and who shows the screen before a write
// waits: the program's, handed to the output.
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

// The numbered output channels, as the program's flow writes them; each
// host has its own. A device, pipe or FIFO gets one write a line, as it
// comes: its reader expects lines as they are made, and it cannot be cut
// back. A disk file gets many whole lines with one write: one write a line
// would be most of a run's time. A line a failure tore is cut back on a
// disk file.
class Output {
 public:
  virtual ~Output() = default;
  // Opens `name` for sequential output as `channel` (output_device tells
  // the devices).
  virtual void open_output(int channel, std::string_view name) = 0;
  // Writes one line: its texts one after the other, then the line end,
  // with one write. "SCRN:" prints each text as the screen prints any text,
  // then ends the screen line.
  virtual void write_line(int channel, std::initializer_list<std::string_view> texts) = 0;
  // Whether `channel` takes many lines with one write (a disk file, and a
  // channel that keeps nothing).
  virtual bool takes_many_lines(int channel) const = 0;
  // Writes one entry's line of a batch to a channel that does not take
  // many lines; "SCRN:" prints its parts.
  virtual void write_entry_line(int channel, std::string_view line) = 0;
  // Writes whole lines to a channel that takes many, with one write. Where
  // only part of them is stored, the file keeps the lines stored whole,
  // lines_stored() tells how many those are, and the error is the one the
  // first line not stored whole would have met written alone.
  virtual void write_lines(int channel, const EntryLines& lines) = 0;
  virtual std::size_t lines_stored() const = 0;
  // Closes every channel; the first failure is an error.
  virtual void close_all() = 0;
  // For the error stop and a stop: closes everything and ignores any
  // failure. A disk file is cut back to its last whole line first, so that
  // a write stopped half-way leaves no torn line.
  virtual void close_all_quietly() noexcept = 0;
};

// The device a name begins with, upper-cased ("NULL:", "KYBD:", "SCRN:",
// "CONS:", "LPT1:".."LPT3:", "COM1:".."COM4:": its first five characters
// in any case), or "" for a file's name.
std::string device_prefix(std::string_view name);
// The same, after the checks of a name every host makes: error 64 for an
// empty name or one with "*", "?" or byte 0 (which would cut the name
// short at the operating system, and another file would be written),
// error 54 for "KYBD:".
std::string output_device(std::string_view name);
// A file's name as the file system gets it: it speaks UTF-8, so bytes above
// 127 of a typed name (code page 437) become the characters they show, and
// a listing shows the name as typed.
std::string file_system_name(std::string_view name);

}  // namespace quorvex
