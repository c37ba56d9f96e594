// The fault handler the terminal installs, on a fault in the middle of a
// line: the file is cut back to its last whole line, then the program dies
// by the fault; and on faults on the workers' threads. In a child, which
// the handlers then own. Built without a sanitizer only: their runtimes
// take faults, on other threads too, over.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>

#include "console/screen.hpp"
#include "engine/composed_entries.hpp"
#include "generator/generator_state.hpp"
#include "generator/random_source.hpp"
#include "output/bibliography.hpp"
#include "posix/channels.hpp"
#include "support.hpp"
#include "terminal/terminal.hpp"

namespace quorvex {
namespace {

ssize_t part_then_fault(int fd, const void* data, std::size_t size, off_t offset) {
  const ssize_t n = Channels::write_at(fd, data, size / 2, offset);
  std::raise(SIGSEGV);  // as a fault on any thread would, with the line half written
  return n;
}

TEST(Faults, AFaultMidLineLeavesTheLastWholeLine) {
  testing::TempDir temp;
  const std::string file = (temp.path() / "torn.htm").string();
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    const int nothing = ::open("/dev/null", O_RDWR);
    ::dup2(nothing, STDIN_FILENO);  // no terminal to take: the handlers all the same
    ::dup2(nothing, STDOUT_FILENO);
    Screen screen;
    Terminal terminal(screen);
    Channels channels;
    channels.open_output(1, file);
    channels.write_lines(1, testing::LineBatch(1, {"whole line"}));
    channels.set_write_function(part_then_fault);
    channels.write_lines(1, testing::LineBatch(2, {"a line the fault tears"}));
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_EQ(testing::read_file(file), " 1. whole line <br>\r\n");
}

// A fault composing an entry (a bug) must still give the terminal back: the
// workers leave the fault signals unblocked, so that the handler runs and
// the process then dies by the signal. On a pseudo-terminal, in a child.
void read_from_inaccessible_page(GeneratorState&, Text&) {
  void* const page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  [[maybe_unused]] const char c = *static_cast<volatile const char*>(page);
}

TEST(Faults, AFaultInAWorkerGivesTheTerminalBack) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(slave, &before), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    Screen screen;
    Terminal terminal(screen);
    RandomSource source(1);
    GeneratorState draws(source);
    ComposedEntries entries(draws, 10, read_from_inaccessible_page, {64, 2, 85});
    entries.next_lines();
    ::_exit(0);
  }
  std::string output;
  int status = 0;
  for (int waited = 0; ::waitpid(child, &status, WNOHANG) == 0; ++waited) {
    if (waited == 500) {  // five seconds
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      ADD_FAILURE() << "the child hung";
      break;
    }
    pollfd ready{master, POLLIN, 0};
    char buffer[4096];
    if (::poll(&ready, 1, 10) == 1) output.append(buffer, std::max<ssize_t>(0, ::read(master, buffer, sizeof buffer)));
  }
  char buffer[4096];
  for (pollfd ready{master, POLLIN, 0}; ::poll(&ready, 1, 50) == 1;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    output.append(buffer, static_cast<std::size_t>(n));
  }
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  termios after{};
  ASSERT_EQ(::tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO), before.c_lflag & (ICANON | ECHO)) << "the keyboard mode not given back";
  EXPECT_NE(output.find("\x1b[?7h"), std::string::npos) << "autowrap not turned on again";
  ::close(master);
  ::close(slave);
}

}  // namespace
}  // namespace quorvex
