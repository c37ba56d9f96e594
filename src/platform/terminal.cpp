#include "platform/terminal.hpp"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/display.hpp"
#include "platform/escape_sequences.hpp"
#include "platform/keyboard.hpp"
#include "runtime/stop_request.hpp"

namespace quorvex {

namespace {

// What the program took of the terminal and how to give it back. Signal
// handlers read it, so it lives in static storage as plain bytes, written
// only while no handler that reads it is installed.
struct Taken {
  int screen_fd = -1;  // the terminal the screen is drawn on, or -1
  bool keyboard = false;
  termios saved_mode{};
  termios program_mode{};
  char take[64]{};
  std::size_t take_length = 0;
  char give_back[64]{};
  std::size_t give_back_length = 0;
};
Taken g_taken;
volatile std::sig_atomic_t g_resumed = 0;

// Async-signal-safe writes of the recorded bytes.
void write_raw(int fd, const char* bytes, std::size_t length) noexcept {
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

void give_back_terminal() noexcept {
  if (g_taken.screen_fd >= 0) write_raw(g_taken.screen_fd, g_taken.give_back, g_taken.give_back_length);
  if (g_taken.keyboard) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_taken.saved_mode);
}

void take_terminal() noexcept {
  if (g_taken.screen_fd >= 0) write_raw(g_taken.screen_fd, g_taken.take, g_taken.take_length);
  if (g_taken.keyboard) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_taken.program_mode);
}

// The screen steps and their inverses, the last step undone first.
void record_screen_steps() {
  std::string take, give_back;
  for (const auto& step : vt::kScreenSteps) {
    take += step.take;
    give_back.insert(0, step.give_back);
  }
  std::memcpy(g_taken.take, take.data(), g_taken.take_length = take.size());
  std::memcpy(g_taken.give_back, give_back.data(), g_taken.give_back_length = give_back.size());
}

// Ctrl-C, Ctrl-\, SIGTERM, a hang-up, and a reader of the screen's pipe that
// went away: the program ends at its next look at the request, with whole
// lines in its file and the terminal given back.
constexpr int kStopSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE};
// Signals that end the program at once: the terminal is given back, then
// the default action runs.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

extern "C" void on_stop_signal(int signal_number) { note_stop_signal(signal_number); }

extern "C" void on_fatal_signal(int signal_number) {
  give_back_terminal();
  std::raise(signal_number);  // the handler was reset and the signal is not blocked
}

// A signal the program was started with ignored (nohup, a background job)
// stays ignored.
void install(int signal_number, void (*handler)(int), int flags = 0) {
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;  // no restart: a wait must come back to look at the stop request
  if (sigaction(signal_number, &action, &previous) == 0 && previous.sa_handler == SIG_IGN) {
    sigaction(signal_number, &previous, nullptr);
  }
}

// Ctrl-Z: hand the terminal back while stopped, take it again on resume.
extern "C" void on_suspend(int) {
  const int saved_errno = errno;
  give_back_terminal();
  std::signal(SIGTSTP, SIG_DFL);
  sigset_t suspend{};
  sigemptyset(&suspend);
  sigaddset(&suspend, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &suspend, nullptr);
  std::raise(SIGTSTP);
  // Resumed.
  install(SIGTSTP, on_suspend);
  take_terminal();
  g_resumed = 1;
  errno = saved_errno;
}

}  // namespace

void give_back_terminal_now() noexcept { give_back_terminal(); }

Terminal::Terminal(Screen& screen) : screen_(screen) {
  const bool input_is_terminal = ::isatty(STDIN_FILENO) == 1;
  const bool output_is_terminal = ::isatty(STDOUT_FILENO) == 1;
  for (const int s : kStopSignals) install(s, on_stop_signal);

  g_taken = Taken{};
  if (input_is_terminal && ::tcgetattr(STDIN_FILENO, &g_taken.saved_mode) == 0) {
    g_taken.program_mode = g_taken.saved_mode;
    g_taken.program_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    g_taken.program_mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    g_taken.program_mode.c_cc[VMIN] = 1;
    g_taken.program_mode.c_cc[VTIME] = 0;
    g_taken.keyboard = true;
  }
  if (output_is_terminal) {
    record_screen_steps();
    g_taken.screen_fd = STDOUT_FILENO;
  }
  if (g_taken.keyboard || g_taken.screen_fd >= 0) {
    install(SIGTSTP, on_suspend);
    for (const int s : kFatalSignals) install(s, on_fatal_signal, SA_RESETHAND | SA_NODEFER);
    take_terminal();
  }

  auto on_wake = [this] { check_signals(); };
  if (input_is_terminal) keys_ = std::make_unique<TerminalKeys>(STDIN_FILENO, on_wake);
  else keys_ = std::make_unique<StreamKeys>(STDIN_FILENO, on_wake);

  if (output_is_terminal) {
    vt_ = std::make_unique<VtDisplay>(screen_, STDOUT_FILENO);
    screen_.set_listener(vt_.get());
  } else {
    transcript_ = std::make_unique<TranscriptDisplay>(screen_, STDOUT_FILENO);
    screen_.set_listener(transcript_.get());
  }
}

Terminal::~Terminal() { restore(); }

void Terminal::check_signals() {
  stop_if_requested();
  if (g_resumed != 0) {
    g_resumed = 0;
    if (vt_) {
      vt_->repaint();
      vt_->flush();
    }
  }
}

int Terminal::restore(bool after_stop) {
  if (restored_) return 0;
  restored_ = true;
  after_stop = after_stop || pending_stop_signal() != 0;
  int failure = 0;
  if (vt_) {
    vt_->finishing(after_stop);
    if (after_stop) vt_->repaint();
    vt_->flush();
  }
  if (transcript_) failure = transcript_->finish(after_stop);
  screen_.set_listener(nullptr);
  std::signal(SIGTSTP, SIG_DFL);
  for (const int s : kFatalSignals) std::signal(s, SIG_DFL);
  give_back_terminal();
  g_taken = Taken{};
  return failure;
}

}  // namespace quorvex
