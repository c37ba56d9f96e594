// Terminal bytes through the key decoder into the line editor on the screen
// model: whatever arrives, the answers hold at most 255 characters and the
// screen stays sound.
#include <cstdint>
#include <string>
#include <vector>

#include "check.hpp"
#include "console/console.hpp"
#include "console/key_decoder.hpp"
#include "invariants.hpp"
#include "runtime/runtime_error.hpp"

using quorvex::fuzz::check;

namespace {

class Keys final : public quorvex::KeySource {
 public:
  std::vector<int> keys;
  std::size_t next = 0;
  int next_key() override { return next < keys.size() ? keys[next++] : quorvex::key::kEndOfInput; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Keys keys;
  quorvex::KeyDecoder decoder;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF) {  // stands for a pause long enough for a lone Esc
      decoder.expire();
    } else {
      decoder.feed(data[i]);
    }
    while (const auto k = decoder.take()) keys.keys.push_back(*k);
  }
  decoder.expire();
  while (const auto k = decoder.take()) keys.keys.push_back(*k);

  quorvex::Screen screen;
  quorvex::Console console(screen, keys);
  console.clear_screen();
  for (;;) {
    try {
      console.print_text("Prompt?");
      const std::string line = console.read_line();
      check(line.size() <= quorvex::kMaxLineLength, "an answer holds at most 255 characters");
      quorvex::fuzz::check_cursor(screen);
      console.end_line();
    } catch (const quorvex::RuntimeError& e) {
      check(e.number() == 62, "only the end of input stops the editor");
      check(keys.next >= keys.keys.size(), "input past end only at the end");
      break;
    }
  }
  quorvex::fuzz::check_screen(screen);
  return 0;
}
