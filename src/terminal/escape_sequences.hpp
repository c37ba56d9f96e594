#pragma once
// Every escape sequence the program sends to a terminal, with what it does.
// All are VT100/xterm (ECMA-48) sequences that any terminal of today knows.
#include <string>
#include <string_view>

namespace quorvex::vt {

// Taking the terminal, each step with its inverse.
inline constexpr std::string_view kAutowrapOff = "\x1b[?7l";     // DECAWM off: the screen model wraps, not the terminal
inline constexpr std::string_view kAutowrapOn = "\x1b[?7h";      // DECAWM on: the terminal's usual mode
inline constexpr std::string_view kWindowRegion = "\x1b[1;24r";  // DECSTBM: rows 1 to 24 scroll, row 25 stays
// DECSTBM without rows resets the region to the whole screen, but it also
// homes the cursor, so DECSC/DECRC keep the cursor where it is around it.
inline constexpr std::string_view kWholeRegion =
    "\x1b"
    "7"
    "\x1b[r"
    "\x1b"
    "8";
inline constexpr std::string_view kGreyOnBlack = "\x1b[0;37;40m";  // SGR: light grey on black
inline constexpr std::string_view kDefaultColours = "\x1b[0m";     // SGR: the terminal's own colours

// Drawing.
inline constexpr std::string_view kHomeAndClear = "\x1b[H\x1b[2J";  // CUP to row 1 column 1, ED: erase all
inline constexpr std::string_view kEraseToEnd = "\x1b[K";           // EL: erase from the cursor to the row's end
inline constexpr std::string_view kHideCursor = "\x1b[?25l";        // DECTCEM off: no cursor while a frame is drawn
inline constexpr std::string_view kShowCursor = "\x1b[?25h";        // DECTCEM on
inline constexpr std::string_view kIndex =
    "\x1b"
    "D";  // IND: down one row, scrolling at the region's bottom

// CUP: the cursor to a row and column, counted from 1.
inline void append_cursor_to(std::string& out, int row, int column) {
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(column);
  out += 'H';
}

struct Step {
  std::string_view take;
  std::string_view give_back;
};

// What the program does to a terminal's screen when it takes it, in order.
// Giving it back is the inverse of each step, the last step first.
inline constexpr Step kScreenSteps[] = {
    {kAutowrapOff, kAutowrapOn},
    {kWindowRegion, kWholeRegion},
    {kGreyOnBlack, kDefaultColours},
    {"", kShowCursor},  // a frame cut short may leave it hidden
};

}  // namespace quorvex::vt
