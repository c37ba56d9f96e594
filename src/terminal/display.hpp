#pragma once
#include <string_view>

#include "console/console_output.hpp"
#include "console/screen.hpp"

namespace quorvex {

// A way of showing the screen model: it hears each change of the model and
// is told by the console when to show it.
class Display : public ScreenListener, public ConsoleOutput {};

// Hands everything to two displays: the screen on the keyboard's terminal
// and the transcript on standard output.
class BothDisplays final : public Display {
 public:
  BothDisplays(Display& first, Display& second) : first_(first), second_(second) {}
  void cleared() override { first_.cleared(), second_.cleared(); }
  void placed(int row, int column, std::string_view bytes) override {
    first_.placed(row, column, bytes), second_.placed(row, column, bytes);
  }
  void scrolled() override { first_.scrolled(), second_.scrolled(); }
  void row_left(int row) override { first_.row_left(row), second_.row_left(row); }
  void flush() override { first_.flush(), second_.flush(); }
  void checkpoint() override { first_.checkpoint(), second_.checkpoint(); }
  void awaiting_answer() override { first_.awaiting_answer(), second_.awaiting_answer(); }
  void answer_ended() override { first_.answer_ended(), second_.answer_ended(); }
  void before_other_output() override { first_.before_other_output(), second_.before_other_output(); }

 private:
  Display& first_;
  Display& second_;
};

}  // namespace quorvex
