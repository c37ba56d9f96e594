#include "program/out_of_memory.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <thread>

#include "posix/way_out.hpp"

namespace quorvex {
namespace {

// More than any machine gives: the allocation fails at once.
void* impossible_allocation() { return ::operator new (std::size_t{1} << 62); }

// The first failure throws, so that the error stop can run; the second ends
// the process with error 7. In a child, which the new-handler then owns.
TEST(OutOfMemory, FirstFailureThrowsTheSecondEndsWithError7) {
  int caught[2];
  ASSERT_EQ(::pipe(caught), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(caught[0]);
    hold_memory_back();
    try {
      impossible_allocation();
      ::_exit(1);  // it did not fail
    } catch (const std::bad_alloc&) {
      [[maybe_unused]] const ssize_t told = ::write(caught[1], "c", 1);
    }
    impossible_allocation();
    ::_exit(2);  // the second failure came back
  }
  ::close(caught[1]);
  char seen = 0;
  const ssize_t n = ::read(caught[0], &seen, 1);
  ::close(caught[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(n, 1) << "the first failure did not throw";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

// Memory that runs out for good on two other threads while the main thread
// writes the file: the write ends first, then the file is cut back to its
// last whole line, and one of them ends the process with error 7 and one
// line on standard error, not with a torn line or the words twice.
TEST(OutOfMemory, TheEndWaitsForAWriteUnderWayAndLeavesWholeLines) {
  char path[] = "/tmp/quorvex-oom-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  int words[2];
  ASSERT_EQ(::pipe(words), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(words[0]);
    const int null = ::open("/dev/null", O_WRONLY);  // "Error 7" goes there
    ::dup2(null, STDOUT_FILENO);
    ::dup2(words[1], STDERR_FILENO);
    guard_file(fd);
    if (::write(fd, "whole\r\n", 7) != 7) ::_exit(1);
    guard_whole_lines(7);
    if (!begin_guarded_write()) ::_exit(1);  // the main thread's write, under way
    const auto run_out = [] {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      end_out_of_memory();
    };
    std::thread one(run_out), other(run_out);
    if (::write(fd, "par", 3) != 3) ::_exit(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    if (::write(fd, "tial", 4) != 4) ::_exit(1);
    end_guarded_write();
    one.join();
    other.join();
    ::_exit(2);  // never reached: the other threads end the process
  }
  ::close(words[1]);
  std::string said;
  char buffer[256];
  for (ssize_t n; (n = ::read(words[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
  ::close(words[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(fd);
  std::ifstream in(path, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ::unlink(path);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_EQ(content, "whole\r\n");
  EXPECT_EQ(said, "quorvex: out of memory (error 7)\n");
}
}  // namespace
}  // namespace quorvex
