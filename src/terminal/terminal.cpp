#include "terminal/terminal.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "console/transcript_display.hpp"
#include "posix/signals.hpp"
#include "posix/way_out.hpp"
#include "terminal/descriptors.hpp"
#include "terminal/escape_sequences.hpp"
#include "terminal/keyboard.hpp"
#include "terminal/line_display.hpp"
#include "terminal/terminal_database.hpp"
#include "terminal/vt_display.hpp"

namespace quorvex {

namespace {

// What the program took of the terminal and how to give it back. Signal
// handlers read it, so it lives in static storage as plain bytes, written
// only while no handler that reads it is installed.
struct Taken {
  int screen_fd = -1;                                 // the terminal the screen is drawn on, or -1
  volatile std::sig_atomic_t screen_steps_taken = 0;  // drawing with escape sequences
  bool keyboard = false;
  termios saved_mode{};
  termios program_mode{};
  char take[64]{};
  std::size_t take_length = 0;
  char give_back[64]{};
  std::size_t give_back_length = 0;
  // Given back, or never taken: the program is stopped, in the background,
  // or has ended. Nothing is written to the terminal then, nor its mode set.
  volatile std::sig_atomic_t away = 1;
  // The terminal's cursor, at the last output, stands at column 1 of a row
  // below the program's last text, where a shell's prompt may go.
  volatile std::sig_atomic_t fresh_row = 1;
  // A fault is ending the program: given back for good, never taken again.
  volatile std::sig_atomic_t ended = 0;
  // The screen's terminal opened again without blocking, for the way out;
  // -1 when it could not be.
  int way_out_fd = -1;
};
Taken g_taken;
volatile std::sig_atomic_t g_resumed = 0;
volatile std::sig_atomic_t g_resized = 0;

// Async-signal-safe writes of the recorded bytes, through the terminal's
// non-blocking descriptor where there is one: a terminal that takes
// nothing (its output suspended, a reader that stalls) holds the program
// up for the way out's time at most.
void write_raw(int fd, const char* bytes, std::size_t length) noexcept {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  if (g_taken.way_out_fd >= 0) fd = g_taken.way_out_fd;
  write_within(fd, bytes, length, now, kWayOutMs);
}

void give_back_screen() noexcept {
  if (g_taken.screen_steps_taken) write_raw(g_taken.screen_fd, g_taken.give_back, g_taken.give_back_length);
}

void take_screen() noexcept {
  if (g_taken.screen_steps_taken) write_raw(g_taken.screen_fd, g_taken.take, g_taken.take_length);
}

// The terminal the program reads or draws on, for job control.
int job_terminal() noexcept { return g_taken.keyboard ? STDIN_FILENO : g_taken.screen_fd; }

bool in_foreground() noexcept {
  const pid_t foreground = ::tcgetpgrp(job_terminal());
  return foreground < 0 || foreground == ::getpgrp();
}

// Output suspended goes on again: by tcflow(TCOOFF), undone by TCOON, or
// by Ctrl-S (XOFF), which only a START character undoes or turning IXON
// off, so that is done for a moment. Async-signal-safe.
void resume_output(int fd) noexcept {
  ::tcflow(fd, TCOON);
  termios mode{};
  if (::tcgetattr(fd, &mode) == 0 && (mode.c_iflag & IXON) != 0) {
    termios without = mode;
    without.c_iflag &= ~static_cast<tcflag_t>(IXON);
    ::tcsetattr(fd, TCSANOW, &without);
    ::tcsetattr(fd, TCSANOW, &mode);
  }
}

void give_back_terminal() noexcept {
  if (g_taken.away) return;
  g_taken.away = 1;
  // Output suspended by Ctrl-S goes on again: what the way out writes must
  // get through, and the shell's prompt after it.
  if (g_taken.screen_fd >= 0) resume_output(g_taken.screen_fd);
  give_back_screen();
  if (g_taken.screen_fd >= 0 && !g_taken.fresh_row) write_raw(g_taken.screen_fd, "\r\n", 2);
  // Tried again after a signal or a passing failure: the shell needs its mode back.
  for (int tries = 0; g_taken.keyboard && tries < 3 && ::tcsetattr(STDIN_FILENO, TCSANOW, &g_taken.saved_mode) != 0;
       ++tries) {
  }
}

// Taken (again) only in the foreground: a job in the background leaves the
// terminal as the shell has it. The screen is drawn again from the model.
void take_terminal() noexcept {
  if (g_taken.ended || !g_taken.away || (job_terminal() >= 0 && !in_foreground())) return;
  take_screen();
  if (g_taken.keyboard) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_taken.program_mode);
  g_taken.away = 0;
  g_resumed = 1;
}

extern "C" void on_resize(int) { g_resized = 1; }

// The terminal's size; one that does not tell it is taken to hold the
// 80x25 screen.
winsize size_of(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    size.ws_col = Screen::kColumns;
    size.ws_row = Screen::kRows;
  }
  return size;
}

bool holds_the_screen(const winsize& size) { return size.ws_col >= Screen::kColumns && size.ws_row >= Screen::kRows; }

// Standard output thrown away: no transcript is made for it.
bool is_null_device(int fd) {
  struct stat out {};
  struct stat null {};
  return ::fstat(fd, &out) == 0 && S_ISCHR(out.st_mode) && ::stat("/dev/null", &null) == 0 &&
         out.st_rdev == null.st_rdev;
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

// A fault (kFaultSignals) gives the terminal back for good and cuts the
// file back to its last whole line, then the default action runs.

// The stop signals (Ctrl-C, Ctrl-\, SIGTERM, a hang-up, and a reader of the
// screen's pipe that went away): the program ends at its next look at the
// request, with whole lines in its file and the terminal given back.
// One that lands on a worker is handed on to the main thread, whose waits
// it must end.
std::atomic<long> g_main_thread{0};
static_assert(std::atomic<long>::is_always_lock_free, "the signal handlers need lock-free atomics");

extern "C" void on_stop_signal(int signal_number) {
  const int saved_errno = errno;
  note_stop_signal(signal_number);
  if (const long main_thread = g_main_thread.load(); main_thread != 0 && ::syscall(SYS_gettid) != main_thread)
    ::syscall(SYS_tgkill, ::getpid(), main_thread, signal_number);
  errno = saved_errno;
}

// Faults on several threads at once (workers composing the same faulty
// entry): the first thread ends the program, the others wait for that. A
// fault in the handler itself ends it at once.
std::atomic<long> g_faulted{0};  // the thread that is ending the program

extern "C" void on_fatal_signal(int signal_number) {
  const long thread = ::syscall(SYS_gettid);
  if (long ending = 0; !g_faulted.compare_exchange_strong(ending, thread)) {
    if (ending == thread) {
      std::signal(signal_number, SIG_DFL);
      std::raise(signal_number);
    }
    for (;;) ::pause();
  }
  g_taken.ended = 1;
  give_back_terminal();
  cut_back_guarded_file();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);  // the signal is not blocked in its handler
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

// Ctrl-Z: hand the terminal back while stopped, take it again when
// continued in the foreground (`fg`, or later after `bg`).
extern "C" void on_suspend(int) {
  const int saved_errno = errno;
  give_back_terminal();
  std::signal(SIGTSTP, SIG_DFL);
  sigset_t suspend{};
  sigemptyset(&suspend);
  sigaddset(&suspend, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &suspend, nullptr);
  std::raise(SIGTSTP);
  // Continued.
  install(SIGTSTP, on_suspend);
  take_terminal();
  errno = saved_errno;
}

extern "C" void on_continue(int) {
  const int saved_errno = errno;
  take_terminal();
  errno = saved_errno;
}

}  // namespace

void give_back_terminal_now() noexcept { give_back_terminal(); }

bool terminal_is_ours() noexcept { return g_taken.away == 0; }

Terminal::Terminal(Screen& screen) : screen_(screen) {
  const bool input_is_terminal = ::isatty(STDIN_FILENO) == 1;
  output_is_screen_ = ::isatty(STDOUT_FILENO) == 1;
  g_main_thread = ::syscall(SYS_gettid);
  for_each_stop_signal([](int s) { install(s, on_stop_signal); });
  // On the thread's own signal stack, where it has one: a stack overflow too.
  for (const int s : kFaultSignals) install(s, on_fatal_signal, SA_NODEFER | SA_ONSTACK);

  g_taken = Taken{};
  g_resized = 0;
  if (input_is_terminal && ::tcgetattr(STDIN_FILENO, &g_taken.saved_mode) == 0) {
    g_taken.program_mode = g_taken.saved_mode;
    g_taken.program_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    g_taken.program_mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    g_taken.program_mode.c_cc[VMIN] = 1;
    g_taken.program_mode.c_cc[VTIME] = 0;
    g_taken.keyboard = true;
  }
  // Whoever types at a terminal sees the screen there, also when standard
  // output goes elsewhere.
  if (output_is_screen_) {
    screen_fd_ = STDOUT_FILENO;
  } else if (g_taken.keyboard) {
    if (const char* name = ::ttyname(STDIN_FILENO)) {
      screen_fd_ = ::open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
      own_screen_fd_ = screen_fd_ >= 0;
    }
  }
  if (screen_fd_ >= 0) {
    record_screen_steps();
    g_taken.screen_fd = screen_fd_;
    // A descriptor of the program's own, so that its non-blocking mode is
    // not the shell's too.
    if (const char* name = ::ttyname(screen_fd_))
      g_taken.way_out_fd = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // A line feed written goes to column 1 where the line adds the CR.
    termios line{};
    const bool newline_returns = ::tcgetattr(screen_fd_, &line) == 0 && (line.c_oflag & OPOST) != 0 &&
                                 (line.c_oflag & ONLCR) != 0 && (line.c_oflag & ONLRET) == 0;
    vt_ = std::make_unique<VtDisplay>(screen_, screen_fd_, terminal_is_ours,
                                      VtTraits{erase_paints_in_current_colours(screen_fd_), newline_returns});
    lines_ = std::make_unique<LineDisplay>(screen_, screen_fd_, terminal_is_ours);
    const winsize size = size_of(screen_fd_);
    lines_->set_size(size.ws_row, size.ws_col);
    drawing_ = holds_the_screen(size);
    g_taken.screen_steps_taken = drawing_;
  }
  if (!output_is_screen_ && !is_null_device(STDOUT_FILENO))
    transcript_ = std::make_unique<TranscriptDisplay>(screen_, standard_output_);

  if (g_taken.keyboard || screen_fd_ >= 0) {
    install(SIGTSTP, on_suspend);
    install(SIGCONT, on_continue);
    if (screen_fd_ >= 0) install(SIGWINCH, on_resize);
    take_terminal();
    g_resumed = 0;  // nothing to draw again yet
  }

  // A resume or a change of size while a key is awaited: a frame at once.
  auto on_wake = [this] {
    check_signals();
    if (refit_) frame();
  };
  if (input_is_terminal)
    keys_ = std::make_unique<TerminalKeys>(STDIN_FILENO, on_wake);
  else
    keys_ = std::make_unique<StreamKeys>(STDIN_FILENO, on_wake);
}

// Stopped and continued in the background: the terminal is taken again at
// the first look after the job is in the foreground once more (`fg` of a
// job running in the background sends no SIGCONT), and the screen drawn
// again at the next frame.
void Terminal::follow_job_control() {
  if (!g_taken.away || (!g_taken.keyboard && screen_fd_ < 0)) return;
  take_terminal();
  if (!g_taken.away) {
    g_resumed = 0;
    refit_ = true;
  }
}

void Terminal::frame(bool settle) {
  follow_job_control();
  if (screen_fd_ < 0 || g_taken.away) return;
  if (refit_) fit_to_size();
  if (drawing_)
    vt_->frame(settle);
  else
    lines_->frame(settle);
  // Where the terminal's cursor is, for the give-back.
  g_taken.fresh_row = drawing_ ? vt_->cursor_on_fresh_row() : lines_->cursor_on_fresh_row();
}

void Terminal::flush() {
  if (transcript_) transcript_->flush();
  frame();
}
void Terminal::output_due() {
  if (transcript_) transcript_->flush();
  frame(false);
}
void Terminal::checkpoint() {
  if (transcript_) transcript_->checkpoint();
}
void Terminal::awaiting_answer() {
  if (transcript_) transcript_->awaiting_answer();
  frame();
}
void Terminal::answer_ended() {
  if (transcript_) transcript_->answer_ended();
}
void Terminal::before_other_output() {
  if (transcript_) transcript_->before_other_output();
  frame();
}
std::chrono::milliseconds Terminal::flush_period() const {
  return std::chrono::milliseconds(screen_fd_ >= 0 ? 33 : 100);
}

// After a resume the terminal's screen is not known; after a resize it
// may not hold 80x25 any more, or hold it again.
void Terminal::fit_to_size() {
  refit_ = false;
  const winsize size = size_of(screen_fd_);
  lines_->set_size(size.ws_row, size.ws_col);
  if (holds_the_screen(size)) {
    // A resize can reset the terminal's scroll region: take it again, all of it.
    g_taken.screen_steps_taken = 1;
    take_screen();
    drawing_ = true;
    vt_->repaint();
  } else {
    if (drawing_) {
      give_back_screen();
      g_taken.screen_steps_taken = 0;
      drawing_ = false;
    }
    lines_->start_from_cursor();
  }
}

Terminal::~Terminal() { restore(); }

void Terminal::check_signals() {
  stop_if_requested();
  follow_job_control();
  if (g_resumed != 0 || g_resized != 0) {
    g_resumed = 0;
    g_resized = 0;
    refit_ = true;
  }
}

int Terminal::restore(bool after_stop) noexcept {
  if (restored_) return 0;
  restored_ = true;
  after_stop = after_stop || pending_stop_signal() != 0;
  int failure = 0;
  // Nothing here throws: a stop that comes now, or a frame without memory
  // for its bytes, only leaves out what could not be shown. The give-back
  // below runs whatever happened.
  try {
    // In the background, or stopped, the terminal stays as the shell has it.
    follow_job_control();
    // The transcript first, then the terminal's last frame.
    if (transcript_) failure = transcript_->finish(after_stop);
    // From here on, all that is written to the terminal (the last frame,
    // the give-back) takes about a second at most, whatever the terminal
    // does.
    timespec since{};
    ::clock_gettime(CLOCK_MONOTONIC, &since);
    if (!g_taken.away && screen_fd_ >= 0) {
      resume_output(screen_fd_);  // after Ctrl-S
      vt_->finishing(g_taken.way_out_fd, since);
      lines_->finishing(g_taken.way_out_fd, since);
      if (after_stop && drawing_) vt_->repaint();
      frame();
    }
  } catch (...) {
  }
  std::signal(SIGTSTP, SIG_DFL);
  std::signal(SIGCONT, SIG_DFL);
  std::signal(SIGWINCH, SIG_DFL);
  for (const int s : kFaultSignals) std::signal(s, SIG_DFL);
  give_back_terminal();
  const int way_out_fd = g_taken.way_out_fd;
  g_taken = Taken{};
  g_main_thread = 0;
  if (way_out_fd >= 0) ::close(way_out_fd);
  if (own_screen_fd_) ::close(screen_fd_);
  return failure;
}

}  // namespace quorvex
