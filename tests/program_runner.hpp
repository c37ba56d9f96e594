#pragma once
// Runs the built program as a child process with answers on its standard
// input and its standard output captured.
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

inline Run run_program(const std::string& input, const std::string& directory, Limits limits = {}) {
  int in[2], out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::close(in[0]);
    ::close(in[1]);
    ::close(out[0]);
    ::close(out[1]);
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
  std::size_t sent = 0;
  while (sent < input.size()) {
    const ssize_t n = ::write(in[1], input.data() + sent, input.size() - sent);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  ::close(in[1]);
  Run run;
  char buffer[65536];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) run.out.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace quorvex::testing
