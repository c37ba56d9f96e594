#pragma once
#include <time.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/screen.hpp"
#include "terminal/descriptors.hpp"

namespace quorvex {

// Shows the screen model on a VT100/xterm terminal in frames: autowrap off
// (the model wraps), rows 1 to 24 as the scrolling region, light grey on
// black, code page 437 glyphs as UTF-8, the cursor hidden while a frame
// jumps about the screen. It keeps what the terminal shows, and a frame sends what differs
// from the model.
//
// The terminal's scrollback keeps the session as a terminal would, with
// at most one cut in a long run. The rows that scrolled since the last
// frame are sent in full, one after the other, and scroll through the
// terminal's region into its scrollback. A frame during a run that cannot
// send them within kFullBytes brings only the screen: the first such frame
// first scrolls the rows the terminal shows (the session so far) into the
// scrollback, whole; later ones draw over the previous frame's screen in
// place. A settling frame (before a wait, a stop, the end) sends in full
// every row not yet in the scrollback, or the last kSettleRows of them when
// there are more, so that the scrollback ends with the run's last rows,
// whole and in order, right above the screen.
//
// A blank the model holds is painted as a blank in grey on black, never
// left to the terminal's erase, unless the terminal's erase paints in the
// current colours (the terminal database's bce), where erasing the rest of
// a row takes three bytes.
// What a VtDisplay may count on of the terminal and its line.
struct VtTraits {
  bool erase_paints = false;     // its erase paints in the current colours (bce)
  bool newline_returns = false;  // a line feed written goes to column 1 (ONLCR)
};

class VtDisplay final {
 public:
  static constexpr std::size_t kFullBytes = 64 * 1024;
  static constexpr std::uint64_t kSettleRows = 1000;

  // `still_ours`, when given, tells whether the terminal may be written now.
  VtDisplay(const Screen& screen, int fd, bool (*still_ours)() = nullptr, VtTraits traits = {})
      : screen_(screen),
        writer_(fd, still_ours),
        erase_paints_(traits.erase_paints),
        newline_returns_(traits.newline_returns) {}

  // Sends what brings the terminal to the model, and the cursor to the
  // model's; `settle`: the rows not yet in the scrollback as well.
  void frame(bool settle = false);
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
  void finishing(int fd, const timespec& since) { writer_.finishing(fd, since); }

  // Bytes handed to the terminal so far.
  std::size_t bytes_written() const { return bytes_written_; }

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
  // The bytes move_to(row, column) takes.
  std::size_t move_cost(int row, int column) const;
  // Brings one row of the terminal to `cells`.
  void draw_row(int row, std::string_view cells);
  // The terminal's region scrolls up one row (the cursor stays on row 24).
  void scroll();
  // The rows from the terminal's top to the model's, each drawn once and
  // scrolled through the region into the scrollback; false (nothing kept)
  // when they would take more than `most` bytes, or are no longer kept.
  bool draw_in_full(std::size_t most);
  // The rows the terminal shows, down to the last that is not blank, go to
  // the scrollback, brought to the model first where it still keeps them.
  void scroll_off();
  // A frame that cannot send the rows in full: the screen in place.
  void draw_in_place();
  // A settling frame's rows: every one not yet in the scrollback, or the
  // last kSettleRows.
  void settle();
  void write_out();

  const Screen& screen_;
  TerminalWriter writer_;
  std::string out_;
  Shown shown_{};
  bool known_ = false;
  int row_ = 0;  // where the terminal's cursor is; 0 when not known
  int column_ = 0;
  bool erase_paints_;
  bool newline_returns_;
  int jumps_ = 0;  // cursor positions sent in this frame: the cursor is hidden meanwhile
  // The terminal's rows continue its scrollback in order: row 1 shows the
  // first line not yet in it. Else the scrollback holds the lines before
  // `sent_line_` (and the screen a frame drawn in place).
  bool in_order_ = true;
  std::uint64_t sent_line_ = 0;
  bool cut_ = false;  // the run's one cut is made: the session's rows are in the scrollback
  std::size_t bytes_written_ = 0;
  bool fresh_row_ = true;
};

}  // namespace quorvex
