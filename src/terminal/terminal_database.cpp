#include "terminal/terminal_database.hpp"

#ifdef QUORVEX_TERMINFO
#include <curses.h>
#include <term.h>
#endif

namespace quorvex {

bool erase_paints_in_current_colours([[maybe_unused]] int fd) {
#ifdef QUORVEX_TERMINFO
  int status = 0;
  // A terminal the database does not know, or no database: no bce.
  if (setupterm(nullptr, fd, &status) != OK) return false;
  const bool bce = tigetflag(const_cast<char*>("bce")) > 0;
  del_curterm(cur_term);
  return bce;
#else
  return false;
#endif
}

}  // namespace quorvex
