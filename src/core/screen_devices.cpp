#include "core/screen_devices.hpp"

#include "console/console.hpp"

namespace quorvex {

void ScreenDevices::write_screen_line(std::initializer_list<std::string_view> texts) {
  for (const std::string_view text : texts) console_.print_text(text);
  console_.end_line();
}

bool ScreenDevices::write_console_line(std::string_view line) {
  if (console_on_screen_) {
    console_.write_console_device(line);
    return true;
  }
  console_.before_other_output();  // standard output also carries the screen: what it shows comes first
  return false;
}

void ScreenDevices::before_wait() { console_.flush(); }

}  // namespace quorvex
