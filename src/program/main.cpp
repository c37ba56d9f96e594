// Quorvex: writes a file of randomly composed bibliography references.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/transcript_display.hpp"
#include "core/driver.hpp"
#include "core/error_stop.hpp"
#include "core/screen_devices.hpp"
#include "core/version.hpp"
#include "engine/composed_entries.hpp"
#include "generator/random_source.hpp"
#include "output/host_errors.hpp"
#include "posix/channels.hpp"
#include "posix/way_out.hpp"
#include "program/out_of_memory.hpp"
#include "runtime/runtime_error.hpp"
#include "runtime/stop_request.hpp"
#include "terminal/descriptors.hpp"
#include "terminal/keyboard.hpp"
#include "terminal/terminal.hpp"
#include "text/text.hpp"

namespace {

constexpr char kUsage[] =
    "Usage: quorvex [--] [COUNT [PATH [SEED]]]\n"
    "       quorvex --help | --version\n"
    "\n"
    "Writes PATH.htm, a bibliography of randomly composed references, and shows\n"
    "each one on an 80x25 screen. It asks three questions: how many references\n"
    "(COUNT), the output path without extension (PATH), and a number that seeds\n"
    "its random source (SEED). Answers given as arguments are taken as if typed,\n"
    "in that order; the rest are asked. The same answers always give the same\n"
    "screen and file. An answer that begins with - follows --.\n"
    "\n"
    "Device names for the path: NULL: (discard), SCRN: (the screen), CONS:\n"
    "(standard output), KYBD: (refused: error 54), LPT1: to LPT3: (/dev/lp0 to\n"
    "/dev/lp2), COM1: to COM4: (/dev/ttyS0 to /dev/ttyS3).\n"
    "\n"
    "Exit status: 0 done; 2 a wrong argument; the error number after an error\n"
    "stop, with its words on standard error (7 out of memory; 61 or 72 also when\n"
    "the screen's transcript or this text could not be written); after a stop the\n"
    "program dies by the signal, so a shell sees 130 Ctrl-C, 131 Ctrl-\\, 143\n"
    "SIGTERM, 129 a hang-up, 141 a closed pipe (exited with that status when\n"
    "SIGPIPE is ignored); 128+n a fault or any other signal n.\n"
    "\n"
    "See man quorvex.\n";

void write_text(int fd, std::string_view text) {
  [[maybe_unused]] const ssize_t ignored = ::write(fd, text.data(), text.size());
}

// A message for standard error, once the terminal is the shell's again. It
// waits at most a second for room (a terminal whose output is suspended),
// and is dropped after that.
void report(std::string_view line) {
  pollfd ready{STDERR_FILENO, POLLOUT, 0};
  if (::poll(&ready, 1, 1000) == 1 && (ready.revents & POLLOUT) != 0) write_text(STDERR_FILENO, line);
}

// --help and --version: the text on standard output, and the error table's
// status when it cannot be written (a full device, an I/O error).
int answer_option(std::string_view text) {
  const int e = quorvex::write_all(STDOUT_FILENO, text);
  if (e == 0) return 0;
  if (e == EPIPE) return 141;
  const int number = quorvex::error_number_for_errno(e);
  report(quorvex::error_report(number, quorvex::join("standard output: ", std::strerror(e))));
  return number;
}

int wrong_arguments(std::string_view what, std::string_view argument) {
  write_text(STDERR_FILENO, quorvex::join("quorvex: ", what, argument, "\n"));
  write_text(STDERR_FILENO, kUsage);
  return 2;
}

// The command line: --help or --version alone, or up to three answers
// (after --, an answer may begin with -). Returns the exit status when the
// program is not to run, -1 when it is.
int read_arguments(int argc, char** argv, std::vector<std::string>& answers) {
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (options && argument == "--") {
      options = false;
    } else if (options && argument.starts_with("-")) {
      if (argc != 2)
        return wrong_arguments(
            argument == "--help" || argument == "--version" ? "an option that stands alone: " : "unknown argument: ",
            argument);
      if (argument == "--help") return answer_option(kUsage);
      if (argument == "--version") return answer_option(quorvex::join("quorvex ", quorvex::kVersion, "\n"));
      return wrong_arguments("unknown argument: ", argument);
    } else if (answers.size() == 3) {
      return wrong_arguments("one answer too many: ", argument);
    } else {
      answers.emplace_back(argument);
    }
  }
  return -1;
}

// Standard input, output and error must be open before anything else is:
// a closed one would be handed to the output file, and the screen would be
// written into the bibliography.
void open_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    // open() takes the lowest free number: the one found closed.
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  }
}

// How a run ended: its exit status, and the stop signal that ended it (0
// for none).
struct Outcome {
  int status = 0;
  int stop_signal = 0;
};

Outcome run(const std::vector<std::string>& answers) {
  using namespace quorvex;
  Screen screen;
  Terminal terminal(screen);
  AnswerKeys keys(answers, terminal.keys());
  Console console(screen, keys, &terminal);
  ScreenDevices devices(console, terminal.output_is_screen());
  Channels channels(&devices);
  RandomSource source;
  DriverHost host;
  host.between_entries = [&terminal] { terminal.check_signals(); };
  host.entries = [&channels](GeneratorState& draws, std::uint64_t count) -> std::unique_ptr<EntrySource> {
    WindowLayout layout;
    layout.line_maker = channels.writes_disk_file(kOutputChannel);
    layout.lines_written = !channels.writes_nothing(kOutputChannel);
    return std::make_unique<ComposedEntries>(draws, count, nullptr, layout);
  };
  Driver driver(console, channels, source, std::move(host));

  int status = 0;
  int stop_signal = 0;
  int transcript_failure = 0;
  std::string error_line;  // for standard error, held until the terminal is given back
  const auto stop = [&](const StopSignal& s) {
    channels.close_all_quietly();
    stop_signal = s.signal_number();
    return s.exit_status();
  };
  // The error stop writes to the screen, which a stop signal can interrupt.
  const auto stop_with_error = [&](int number, int location, std::string_view detail = {}) {
    error_line = error_report(number, detail);
    try {
      return error_stop(console, channels, number, location);
    } catch (const StopSignal& s) {
      return stop(s);
    } catch (const TranscriptFailed& f) {
      channels.close_all_quietly();
      transcript_failure = f.errno_value;
      return number;
    }
  };
  try {
    driver.run();
    status = end_program(console, channels);
  } catch (const RuntimeError& e) {
    status = stop_with_error(e.number(), driver.location(), e.detail());
  } catch (const std::bad_alloc&) {
    status = stop_with_error(err::kOutOfMemory, driver.location());
  } catch (const StopSignal& s) {
    status = stop(s);
  } catch (const TranscriptFailed& f) {
    channels.close_all_quietly();
    transcript_failure = f.errno_value;
  } catch (...) {
    // Nothing else is thrown; should it be, the terminal is still given back.
    status = stop_with_error(err::kInternalError, driver.location());
  }
  if (const int failure = terminal.restore(stop_signal != 0); failure != 0) transcript_failure = failure;
  // A stop that came while the last output was written (a reader of the
  // transcript that went away, Ctrl-C at the end) ends the run as that stop.
  if (stop_signal == 0 && pending_stop_signal() != 0) {
    channels.close_all_quietly();
    stop_signal = pending_stop_signal();
    status = 128 + stop_signal;
  }
  if (stop_signal != 0) return {status, stop_signal};
  // One line on standard error: the error stop's, else the transcript's.
  if (status == 0 && transcript_failure != 0) {
    status = error_number_for_errno(transcript_failure);
    error_line = error_report(status, join("standard output: ", std::strerror(transcript_failure)));
  }
  if (status != 0) report(error_line);
  return {status, stop_signal};
}

// After a stop, with the file closed on its last whole line and the
// terminal given back, the program ends by the signal itself, so that a
// calling shell or make sees it was interrupted (and a loop stops). A
// signal ignored at the start stays ignored: the status tells instead.
void die_by(int signal_number) {
  // Only a signal ignored at the start is ignored now: the program's own
  // handlers leave such a signal as it was.
  struct sigaction now {};
  if (sigaction(signal_number, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  std::raise(signal_number);
}

// Arithmetic as IEEE says, whatever the link added to the start-up: an x87
// unit keeps its full 64-bit precision (-mpc32 or -mpc64 would cut every
// result short), and SSE keeps subnormals (a fast-math start-up flushes
// them to zero). Threads made later inherit these modes.
void exact_floating_point() {
#if defined(__i386__) || defined(__x86_64__)
  unsigned short control = 0;
  asm volatile("fnstcw %0" : "=m"(control));
  control |= 0x300;  // precision control: 64-bit significands
  asm volatile("fldcw %0" : : "m"(control));
#endif
#if defined(__SSE__)
  unsigned mxcsr = 0;
  asm volatile("stmxcsr %0" : "=m"(mxcsr));
  mxcsr &= ~0x8040u;  // flush-to-zero and denormals-are-zero off
  asm volatile("ldmxcsr %0" : : "m"(mxcsr));
#endif
}

}  // namespace

int main(int argc, char** argv) {
  exact_floating_point();
  std::vector<std::string> answers;
  try {
    if (const int status = read_arguments(argc, argv, answers); status >= 0) return status;
  } catch (const std::bad_alloc&) {
    quorvex::end_out_of_memory();  // no memory for the arguments
  }
  open_standard_descriptors();
  // Beyond a file-size limit a write then fails (error 61) instead of the
  // signal ending the program with a torn line.
  std::signal(SIGXFSZ, SIG_IGN);
  quorvex::hold_memory_back();
  const quorvex::SignalStack fault_stack;  // a stack overflow still gives the terminal back
  try {
    const Outcome outcome = run(answers);
    if (outcome.stop_signal != 0) die_by(outcome.stop_signal);
    return outcome.status;
  } catch (const std::bad_alloc&) {
    quorvex::end_out_of_memory();  // out of memory before the error stop could be reached
  }
}
