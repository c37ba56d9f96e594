#include "program/out_of_memory.hpp"

#include <unistd.h>

#include <cstdlib>
#include <new>

#include "terminal/terminal.hpp"
#include "text/runtime_error.hpp"

namespace quorvex {

namespace {

// The new-handler's one piece of state, as a signal handler's would be.
char* g_reserve = nullptr;

void on_out_of_memory() {
  if (g_reserve == nullptr) end_out_of_memory();
  std::free(g_reserve);
  g_reserve = nullptr;
  throw std::bad_alloc();
}

}  // namespace

void hold_memory_back() {
  g_reserve = static_cast<char*>(std::malloc(64 * 1024));  // malloc: it cannot throw
  std::set_new_handler(on_out_of_memory);
}

void end_out_of_memory() {
  give_back_terminal_now();
  static constexpr char kMessage[] = "\nError 7\n";
  [[maybe_unused]] const ssize_t ignored = ::write(STDOUT_FILENO, kMessage, sizeof kMessage - 1);
  ::_exit(err::kOutOfMemory);
}

}  // namespace quorvex
