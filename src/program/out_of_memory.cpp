#include "program/out_of_memory.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "posix/way_out.hpp"
#include "runtime/runtime_error.hpp"
#include "terminal/terminal.hpp"

namespace quorvex {

namespace {

// The new-handler's one piece of state, as a signal handler's would be;
// atomic, so that two threads short of memory cannot both give it up.
std::atomic<char*> g_reserve = nullptr;
// Set by the thread that ends the program: another that runs out of memory
// meanwhile waits for that end.
std::atomic<bool> g_ending = false;

void on_out_of_memory() {
  char* const reserve = g_reserve.exchange(nullptr);
  if (reserve == nullptr) end_out_of_memory();
  std::free(reserve);
  throw std::bad_alloc();
}

}  // namespace

void hold_memory_back() {
  g_reserve = static_cast<char*>(std::malloc(64 * 1024));  // malloc: it cannot throw
  std::set_new_handler(on_out_of_memory);
}

void end_out_of_memory() {
  if (g_ending.exchange(true)) {
    for (;;) ::pause();
  }
  // Memory may run out on any thread, also while the main thread writes
  // the file: that write ends first, and the file is cut back to its last
  // whole line, as a fault leaves it.
  cut_back_guarded_file();
  give_back_terminal_now();
  static constexpr char kMessage[] = "\nError 7\n";
  static constexpr char kWords[] = "quorvex: out of memory (error 7)\n";
  [[maybe_unused]] ssize_t ignored = ::write(STDOUT_FILENO, kMessage, sizeof kMessage - 1);
  ignored = ::write(STDERR_FILENO, kWords, sizeof kWords - 1);
  ::_exit(err::kOutOfMemory);
}

}  // namespace quorvex
