// Reads 32-bit patterns (hex), one per line, and prints the number text of
// each single-precision value.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include "text/number_text.hpp"

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    const auto bits = static_cast<std::uint32_t>(std::stoul(line, nullptr, 16));
    std::printf("%s\n", quorvex::number_text(std::bit_cast<float>(bits)).c_str());
  }
}
