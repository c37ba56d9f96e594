// Prints the glyph the screen shows for each byte 0 to 255, one per line,
// then the glyphs of all bytes converted as one text.
#include <cstdio>
#include <string>

#include "text/cp437.hpp"

int main() {
  for (int byte = 0; byte < 256; ++byte) {
    std::string out;
    quorvex::append_glyphs(out, std::string(1, static_cast<char>(byte)));
    std::printf("%s\n", out.c_str());
  }
  // Then all bytes twice in one text, as whole entries reach the screen.
  std::string all;
  for (int round = 0; round < 2; ++round) {
    for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  }
  std::string out;
  quorvex::append_glyphs(out, all);
  std::fwrite(out.data(), 1, out.size(), stdout);
}
