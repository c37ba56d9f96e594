// Quorvex: writes a file of randomly composed bibliography references.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "generator/random_source.hpp"
#include "output/channel.hpp"
#include "output/host_errors.hpp"
#include "program/driver.hpp"
#include "program/error_stop.hpp"
#include "program/out_of_memory.hpp"
#include "program/version.hpp"
#include "terminal/terminal.hpp"
#include "terminal/transcript_display.hpp"
#include "text/runtime_error.hpp"
#include "text/stop_request.hpp"
#include "text/text.hpp"

namespace {

constexpr char kUsage[] =
    "Usage: quorvex [--help | --version]\n"
    "\n"
    "Writes PATH.htm, a bibliography of randomly composed references, and shows\n"
    "each one on an 80x25 screen. It asks three questions: how many references,\n"
    "the output path without extension, and a number that seeds its random\n"
    "source. The same answers always give the same screen and file.\n"
    "\n"
    "Device names for the path: NULL: (discard), SCRN: (the screen), CONS:\n"
    "(standard output), KYBD: (refused: error 54), LPT1: to LPT3:, COM1: to COM4:.\n"
    "\n"
    "Exit status: 0 done; 2 a wrong argument; the error number after an error\n"
    "stop (7 out of memory; 61 or 72 also when the screen's transcript could not\n"
    "be written); after a stop the program dies by the signal, so a shell sees\n"
    "130 Ctrl-C, 131 Ctrl-\\, 143 SIGTERM, 129 a hang-up, 141 a closed pipe\n"
    "(exited with that status when SIGPIPE is ignored); 128+n a fatal signal n.\n"
    "\n"
    "See man quorvex.\n";

void write_text(int fd, std::string_view text) {
  [[maybe_unused]] const ssize_t ignored = ::write(fd, text.data(), text.size());
}

// The program takes no arguments; these two answer what every Unix tool
// answers, without touching the terminal. Returns the exit status, or -1
// to run the program.
int answer_arguments(int argc, char** argv) {
  if (argc <= 1) return -1;
  const std::string_view argument = argv[1];
  if (argc == 2 && argument == "--help") {
    write_text(STDOUT_FILENO, kUsage);
    return 0;
  }
  if (argc == 2 && argument == "--version") {
    write_text(STDOUT_FILENO, quorvex::join("quorvex ", quorvex::kVersion, "\n"));
    return 0;
  }
  write_text(STDERR_FILENO, "quorvex: unknown argument: ");
  write_text(STDERR_FILENO, argument);
  write_text(STDERR_FILENO, "\n");
  write_text(STDERR_FILENO, kUsage);
  return 2;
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

void report_transcript_failure(int errno_value) {
  write_text(STDERR_FILENO,
             std::string("quorvex: cannot write the screen to standard output: ") + std::strerror(errno_value) + "\n");
}

// How a run ended: its exit status, and the stop signal that ended it (0
// for none).
struct Outcome {
  int status = 0;
  int stop_signal = 0;
};

Outcome run() {
  using namespace quorvex;
  Screen screen;
  Terminal terminal(screen);
  Console console(screen, terminal.keys(), &terminal);
  Channels channels(&console);
  channels.set_console_device_on_screen(terminal.output_is_screen());
  RandomSource source;
  Driver driver(console, channels, source, [&terminal] { terminal.check_signals(); });

  int status = 0;
  int stop_signal = 0;
  int transcript_failure = 0;
  const auto stop = [&](const StopSignal& s) {
    channels.close_all_quietly();
    stop_signal = s.signal_number();
    return s.exit_status();
  };
  // The error stop writes to the screen, which a stop signal can interrupt.
  const auto stop_with_error = [&](int number, int location) {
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
    status = stop_with_error(e.number(), driver.location());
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
  if (transcript_failure != 0 && stop_signal == 0) {
    report_transcript_failure(transcript_failure);
    if (status == 0) status = error_number_for_errno(transcript_failure);
  }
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

}  // namespace

int main(int argc, char** argv) {
  if (const int status = answer_arguments(argc, argv); status >= 0) return status;
  open_standard_descriptors();
  // Beyond a file-size limit a write then fails (error 61) instead of the
  // signal ending the program with a torn line.
  std::signal(SIGXFSZ, SIG_IGN);
  quorvex::hold_memory_back();
  try {
    const Outcome outcome = run();
    if (outcome.stop_signal != 0) die_by(outcome.stop_signal);
    return outcome.status;
  } catch (const std::bad_alloc&) {
    quorvex::end_out_of_memory();  // out of memory before the error stop could be reached
  }
}
