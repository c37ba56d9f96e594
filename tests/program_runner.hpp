#pragma once
// Runs the built program as a child process with answers on its standard
// input and its standard output captured.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace quorvex::testing {

struct Run {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
};

struct Limits {
  long file_size = -1;  // bytes a file may grow to, -1 for no limit
};

// A started program: its process, the write end of its standard input and
// the read end of its standard output.
struct Started {
  pid_t pid = -1;
  int in = -1;
  int out = -1;
};

inline Started start_program(const std::string& directory, Limits limits = {}) {
  int in[2], out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    for (const int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    if (limits.file_size >= 0) {
      std::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit then fails instead
      const rlimit limit{static_cast<rlim_t>(limits.file_size), static_cast<rlim_t>(limits.file_size)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execl(QUORVEX_BINARY, "quorvex", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  return {child, in[1], out[0]};
}

// Exit status, or 128 + the signal that ended it.
inline int wait_for(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// One read from the program under test, within a deadline: a program that
// writes nothing in time fails the test (which GoogleTest names) instead of
// hanging it, and is killed. Returns what read() returns, or -1.
inline ssize_t read_within(pid_t pid, int fd, char* buffer, std::size_t size, int seconds = 10) {
  pollfd ready{fd, POLLIN, 0};
  if (::poll(&ready, 1, seconds * 1000) != 1) {
    ADD_FAILURE() << "the program wrote nothing within " << seconds << " s";
    ::kill(pid, SIGKILL);
    return -1;
  }
  return ::read(fd, buffer, size);
}

// Runs the program to its end with `input` on its standard input.
inline Run run_program(const std::string& input, const std::string& directory, Limits limits = {}) {
  const Started p = start_program(directory, limits);
  std::size_t sent = 0;
  while (sent < input.size()) {
    const ssize_t n = ::write(p.in, input.data() + sent, input.size() - sent);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  ::close(p.in);
  Run run;
  char buffer[65536];
  for (ssize_t n; (n = read_within(p.pid, p.out, buffer, sizeof buffer)) > 0;) {
    run.out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(p.out);
  run.status = wait_for(p.pid);
  return run;
}

}  // namespace quorvex::testing
