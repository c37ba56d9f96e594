// The fault handler the terminal installs, on a fault in the middle of a
// line: the file is cut back to its last whole line, then the program dies
// by the fault. In a child, which the handlers then own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "console/screen.hpp"
#include "output/bibliography.hpp"
#include "output/channel.hpp"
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
    write_entry_line(channels, 1, 1, "whole line");
    channels.write_held_lines(1);
    channels.set_write_function(part_then_fault);
    write_entry_line(channels, 1, 2, "a line the fault tears");
    channels.write_held_lines(1);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_EQ(testing::read_file(file), " 1. whole line <br>\r\n");
}

}  // namespace
}  // namespace quorvex
