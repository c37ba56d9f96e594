#pragma once
#include <initializer_list>
#include <string_view>

#include "output/output.hpp"

namespace quorvex {

class Console;

// "SCRN:" and "CONS:" on the program's console. With standard output the
// terminal the screen is drawn on, "CONS:" shows its bytes through the
// screen, so that terminal and screen agree; else they go to standard
// output after what the screen's transcript holds.
class ScreenDevices final : public ChannelScreen {
 public:
  ScreenDevices(Console& console, bool console_on_screen) : console_(console), console_on_screen_(console_on_screen) {}

  void write_screen_line(std::initializer_list<std::string_view> texts) override;
  bool write_console_line(std::string_view line) override;
  void before_wait() override;

 private:
  Console& console_;
  bool console_on_screen_;
};

}  // namespace quorvex
