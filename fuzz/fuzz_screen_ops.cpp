// A random sequence of screen operations on the model: the cursor stays on
// the screen, row 25 stays blank, every row's content matches its cells.
#include <cstdint>
#include <string>

#include "check.hpp"
#include "console/console.hpp"
#include "invariants.hpp"

using quorvex::fuzz::check;

namespace {

class NoKeys final : public quorvex::KeySource {
 public:
  int next_key() override { return quorvex::key::kEndOfInput; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quorvex::Screen screen;
  NoKeys keys;
  quorvex::Console console(screen, keys);
  console.clear_screen();
  for (std::size_t i = 0; i < size;) {
    const std::uint8_t op = data[i++];
    const std::size_t length = (op >> 3) * 7 % 200;  // 0 to 199 bytes of text
    const std::size_t available = std::min(length, size - i);
    const std::string text(reinterpret_cast<const char*>(data + i), available);
    switch (op & 7) {
      case 0: console.clear_screen(); break;
      case 1: console.end_line(); break;
      case 2: screen.erase_back(); break;
      case 3:
        console.print_text(text);
        i += available;
        break;
      default:
        screen.place(text);
        i += available;
        break;
    }
    quorvex::fuzz::check_cursor(screen);
  }
  quorvex::fuzz::check_screen(screen);
  return 0;
}
