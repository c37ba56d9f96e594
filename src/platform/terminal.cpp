#include "platform/terminal.hpp"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/display.hpp"
#include "platform/keyboard.hpp"

namespace quorvex {

namespace {

// Signal handlers can reach only static storage: the modes to switch
// between and what the handlers report back. Nothing else is kept here.
volatile std::sig_atomic_t g_stop_signal = 0;
volatile std::sig_atomic_t g_resumed = 0;
termios g_saved_mode{};
termios g_raw_mode{};
bool g_input_raw = false;
bool g_output_terminal = false;

// A reader of the screen's pipe that goes away (SIGPIPE) ends the program
// the same clean way: a terminal on the keyboard side is given back too.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void on_stop_signal(int signal_number) { g_stop_signal = signal_number; }

// A signal the program was started with ignored (nohup, a background job)
// stays ignored.
void install(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a wait for a key must come back to look at the flag
  if (sigaction(signal_number, &action, &previous) == 0 && previous.sa_handler == SIG_IGN) {
    sigaction(signal_number, &previous, nullptr);
  }
}

// Ctrl-Z: hand the terminal back while stopped, take it again on resume.
extern "C" void on_suspend(int) {
  const int saved_errno = errno;
  if (g_output_terminal) {
    static constexpr char kGiveBack[] = "\x1b[r\x1b[24;1H\x1b[?7h\x1b[0m\x1b[?25h";
    [[maybe_unused]] auto ignored = ::write(STDOUT_FILENO, kGiveBack, sizeof kGiveBack - 1);
  }
  if (g_input_raw) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_mode);
  std::signal(SIGTSTP, SIG_DFL);
  sigset_t suspend{};
  sigemptyset(&suspend);
  sigaddset(&suspend, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &suspend, nullptr);
  std::raise(SIGTSTP);
  // Resumed.
  install(SIGTSTP, on_suspend);
  if (g_input_raw) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_raw_mode);
  g_resumed = 1;
  errno = saved_errno;
}

}  // namespace

Terminal::Terminal(Screen& screen)
    : screen_(screen),
      input_is_terminal_(::isatty(STDIN_FILENO) == 1),
      output_is_terminal_(::isatty(STDOUT_FILENO) == 1) {
  g_stop_signal = 0;
  for (const int s : kStopSignals) install(s, on_stop_signal);

  if (input_is_terminal_ && ::tcgetattr(STDIN_FILENO, &g_saved_mode) == 0) {
    g_raw_mode = g_saved_mode;
    g_raw_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    g_raw_mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    g_raw_mode.c_cc[VMIN] = 1;
    g_raw_mode.c_cc[VTIME] = 0;
    g_input_raw = ::tcsetattr(STDIN_FILENO, TCSANOW, &g_raw_mode) == 0;
  }
  g_output_terminal = output_is_terminal_;
  if (g_input_raw || output_is_terminal_) install(SIGTSTP, on_suspend);

  auto on_wake = [this] { check_signals(); };
  if (input_is_terminal_) keys_ = std::make_unique<TerminalKeys>(STDIN_FILENO, on_wake);
  else keys_ = std::make_unique<StreamKeys>(STDIN_FILENO, on_wake);

  if (output_is_terminal_) {
    vt_ = std::make_unique<VtDisplay>(screen_, STDOUT_FILENO);
    write_all(STDOUT_FILENO, VtDisplay::setup_sequence());
    screen_.set_listener(vt_.get());
  } else {
    transcript_ = std::make_unique<TranscriptDisplay>(screen_, STDOUT_FILENO);
    screen_.set_listener(transcript_.get());
  }
}

Terminal::~Terminal() { restore(); }

void Terminal::check_signals() {
  if (g_stop_signal != 0) throw StopSignal(g_stop_signal);
  if (g_resumed != 0) {
    g_resumed = 0;
    if (vt_) {
      write_all(STDOUT_FILENO, VtDisplay::setup_sequence());
      vt_->repaint();
      vt_->flush();
    }
  }
}

void Terminal::restore() {
  if (restored_) return;
  restored_ = true;
  if (vt_) {
    vt_->flush();
    write_all(STDOUT_FILENO, vt_->restore_sequence());
  }
  if (transcript_) transcript_->finish();
  screen_.set_listener(nullptr);
  if (g_input_raw) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_mode);
    g_input_raw = false;
  }
  std::signal(SIGTSTP, SIG_DFL);
  g_output_terminal = false;
}

}  // namespace quorvex
