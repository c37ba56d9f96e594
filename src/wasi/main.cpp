// Quorvex on a WASI host: the program's core with the answers from the
// command line and then standard input, the screen's transcript on
// standard output and the error stop's words on standard error, as the
// program writes them through a pipe. No threads, no signals, no terminal:
// the entries are composed in turn.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/byte_keys.hpp"
#include "console/console.hpp"
#include "console/transcript_display.hpp"
#include "core/driver.hpp"
#include "core/error_stop.hpp"
#include "core/screen_devices.hpp"
#include "generator/random_source.hpp"
#include "output/host_errors.hpp"
#include "runtime/runtime_error.hpp"
#include "wasi/files.hpp"
#include "wasi/raised_errors.hpp"

namespace quorvex {
namespace {

// Writes all it is given to a descriptor; a WASI host's stream does not
// wait for a reader in a way the program could stop.
int write_out(int fd, std::string_view bytes, std::size_t& written) {
  written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

class StandardOutput final : public TranscriptSink {
 public:
  int write(std::string_view bytes, bool, std::size_t& written) override { return write_out(1, bytes, written); }
};

std::size_t read_input(unsigned char* into, std::size_t room) {
  for (;;) {
    const ssize_t n = ::read(0, into, room);
    if (n < 0 && errno == EINTR) continue;
    return n > 0 ? static_cast<std::size_t>(n) : 0;  // a failure ends the input too
  }
}

// The run, for the error stop: it is made where the error is raised (see
// raised_errors.hpp), on the run's own objects as they stand.
struct Run {
  Console& console;
  Output& output;
  TranscriptDisplay& transcript;
  Driver& driver;
};
Run* g_run = nullptr;

[[noreturn]] void end_with_error(int number, std::string_view detail) {
  const std::string line = error_report(number, detail);
  if (g_run) {
    error_stop(g_run->console, g_run->output, number, g_run->driver.location());
    g_run->transcript.finish();
  }
  std::size_t written = 0;
  write_out(2, line, written);
  std::_Exit(number);
}

}  // namespace
}  // namespace quorvex

int main(int argc, char** argv) {
  using namespace quorvex;
  std::vector<std::string> answers;
  for (int i = 1; i < argc && answers.size() < 3; ++i) {
    if (i == 1 && std::string_view(argv[i]) == "--") continue;
    answers.emplace_back(argv[i]);
  }
  Screen screen;
  StandardOutput standard_output;
  TranscriptDisplay transcript(screen, standard_output);
  ByteStreamKeys input(read_input);
  AnswerKeys keys(answers, input);
  Console console(screen, keys, &transcript);
  ScreenDevices devices(console, false);
  WasiFiles files(devices);
  RandomSource source;
  Driver driver(console, files, source);
  Run run{console, files, transcript, driver};
  g_run = &run;
  set_error_stop_at_throw(end_with_error);
  driver.run();
  end_program(console, files);
  g_run = nullptr;
  if (const int failure = transcript.finish(); failure != 0)
    end_with_error(error_number_for_errno(failure), std::string("standard output: ") + std::strerror(failure));
  return 0;
}
