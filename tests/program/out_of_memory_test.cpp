#include "program/out_of_memory.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <new>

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

}  // namespace
}  // namespace quorvex
