/*
 * Aborts a fuzz run when the screen model contradicts itself: check_cursor looks at the position
 * alone, and check_screen adds a walk over the rows that compares each row's content with its full
 * text.
 */
#pragma once
// What holds for the screen model after any sequence of operations.
#include "check.hpp"
#include "console/screen.hpp"

namespace quorvex::fuzz {

// Cheap enough for after every operation.
inline void check_cursor(const Screen& screen) {
  check(screen.row() >= 1 && screen.row() <= Screen::kWindowRows, "the cursor row is in the window");
  check(screen.column() >= 1 && screen.column() <= Screen::kColumns, "the cursor column is on the screen");
  // Above row 24 a filled column 80 wraps at once, so a pending wrap can stand in one cell only.
  check(!screen.wrap_pending() || (screen.row() == Screen::kWindowRows && screen.column() == Screen::kColumns),
        "a deferred wrap only at the end of row 24");
}

inline void check_screen(const Screen& screen) {
  check_cursor(screen);
  check(screen.row_text(Screen::kRows).find_first_not_of(' ') == std::string_view::npos, "row 25 is never written");
  for (int row = 1; row <= Screen::kRows; ++row) {
    const auto content = screen.row_content(row);
    const auto all = screen.row_text(row);
    check(all.substr(0, content.size()) == content, "a row's content is its beginning");
    // A written byte that the row's extent missed would show up here.
    check(all.substr(content.size()).find_first_not_of(' ') == std::string_view::npos,
          "after the content all is blank");
  }
}

}  // namespace quorvex::fuzz
