#pragma once
#include <time.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/screen.hpp"

namespace quorvex {

// Shows the screen model on a VT100/xterm terminal in frames: autowrap off
// (the model wraps), rows 1 to 24 as the scrolling region, light grey on
// black, code page 437 glyphs as UTF-8. It keeps what the terminal shows,
// and a frame sends what differs from the model. The rows that scrolled
// since the last frame are sent in full, one after the other, and scroll
// through the terminal's region, so that its scrollback holds them too;
// when they would take more than kFullBytes, only what brings the
// terminal's screen to the model is sent (about a screenful at most).
// Every cell the model holds blank is painted as a blank in grey on black,
// never left to the terminal's erase, whose colours vary.
class VtDisplay final {
 public:
  static constexpr std::size_t kFullBytes = 64 * 1024;

  // `still_ours`, when given, tells whether the terminal may be written now.
  VtDisplay(const Screen& screen, int fd, bool (*still_ours)() = nullptr)
      : screen_(screen), fd_(fd), still_ours_(still_ours) {}

  // Sends what brings the terminal to the model, and the cursor to the model's.
  void frame();
  // The terminal's screen is unknown (first use, a resume, a resize, output
  // the terminal may have dropped): the next frame clears and paints it all.
  void repaint() { known_ = false; }
  // Whether, after the last frame, the terminal's cursor stands at column 1
  // of an empty row.
  bool cursor_on_fresh_row() const { return fresh_row_; }
  // From now on a stop request no longer interrupts the output: the last
  // frame is being drawn; after a stop it does not wait for a blocked
  // terminal. The last output goes to `fd` (the terminal, non-blocking) and
  // takes at most the way out's time from `since`.
  void finishing(int fd, const timespec& since) {
    finishing_ = true;
    if (fd >= 0) fd_ = fd;
    way_out_since_ = since;
  }

  // Bytes handed to the terminal so far, and the write calls they took.
  std::size_t bytes_written() const { return bytes_written_; }
  std::size_t writes() const { return writes_; }

 private:
  using Row = std::array<char, Screen::kColumns>;
  struct Shown {  // what the terminal shows
    std::array<Row, Screen::kRows> rows;
    std::array<bool, Screen::kRows> painted;  // false: its cells are the terminal's erase
    std::size_t top = 0;                      // the slot of row 1: the window's rows are a ring
    std::uint64_t top_line = 0;               // the model's line on row 1
    std::size_t slot(int row) const {
      return row > Screen::kWindowRows ? Screen::kWindowRows
                                       : (top + static_cast<std::size_t>(row) - 1) % Screen::kWindowRows;
    }
  };
  void move_to(int row, int column);
  // Brings one row of the terminal to `cells`.
  void draw_row(int row, std::string_view cells);
  // The terminal's region scrolls up one row (the cursor stays on row 24).
  void scroll();
  // The rows that scrolled since the last frame, each drawn once and
  // scrolled through the region; false (nothing kept) when they would take
  // more than kFullBytes.
  bool draw_in_full();
  void write_out();

  const Screen& screen_;
  int fd_;
  bool (*still_ours_)();
  std::string out_;
  Shown shown_{};
  bool known_ = false;
  int row_ = 0;  // where the terminal's cursor is; 0 when not known
  int column_ = 0;
  std::size_t bytes_written_ = 0;
  std::size_t writes_ = 0;
  bool finishing_ = false;
  timespec way_out_since_{};
  bool fresh_row_ = true;
};

}  // namespace quorvex
