// Reads lines on standard input and prints, for each, what the number
// reader makes of it: "end significand exponent single-bits" (hex), the
// last "overflow" when the rounding to single precision overflows.
#include <bit>
#include <cstdio>
#include <iostream>
#include <string>

#include "runtime/runtime_error.hpp"
#include "text/number_reader.hpp"

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    const auto parsed = quorvex::parse_number(line);
    std::printf("%zu %s%llx %d ", parsed.end, parsed.value.negative ? "-" : "",
                static_cast<unsigned long long>(parsed.value.significand), parsed.value.exponent);
    try {
      std::printf("%08x\n", std::bit_cast<unsigned>(quorvex::to_single(parsed.value)));
    } catch (const quorvex::RuntimeError&) {
      std::printf("overflow\n");
    }
  }
}
