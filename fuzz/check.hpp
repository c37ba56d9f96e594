#pragma once
// A failed invariant: report it and abort, so the fuzzer records the input.
#include <cstdio>
#include <cstdlib>

namespace quorvex::fuzz {

inline void check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace quorvex::fuzz
