#pragma once

namespace quorvex {

// Whether the terminal on `fd` (as TERM names it) paints what it erases in
// the current colours, by the terminal database's bce flag. False for a
// terminal the database does not know, and in a build without it.
bool erase_paints_in_current_colours(int fd);

}  // namespace quorvex
