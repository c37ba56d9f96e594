#pragma once
#include <chrono>
#include <memory>

#include "console/console_output.hpp"
#include "console/keys.hpp"
#include "console/screen.hpp"
#include "terminal/descriptors.hpp"

namespace quorvex {

class VtDisplay;
class LineDisplay;
class TranscriptDisplay;

// The one owner of the program's standard input and output. On a terminal
// it switches the keyboard to non-canonical mode without echo and draws the
// screen model with escape sequences; on a pipe it reads keys as bytes and
// writes a plain transcript. When the keyboard is a terminal but standard
// output is not, the screen is drawn on the keyboard's terminal and the
// transcript goes to standard output. A terminal smaller than 80x25 gets
// plain lines instead; a change of size (SIGWINCH) is followed.
//
// Whatever it does to the terminal it records once, as the inverse of each
// step, and one give-back undoes it on every way out: the normal end, the
// error stop, a stop signal, Ctrl-Z (until the job is continued in the
// foreground) and a fatal signal; the cursor is then left at column 1 below
// the program's last text. In the background the program touches neither
// the terminal's mode nor its screen, and draws the screen again from the
// model once it is in the foreground.
class Terminal final : public ConsoleOutput {
 public:
  explicit Terminal(Screen& screen);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  KeySource& keys() { return *keys_; }

  // The console's output: the transcript first, then a frame of the screen.
  void flush() override;
  void output_due() override;
  void checkpoint() override;
  void awaiting_answer() override;
  void answer_ended() override;
  void before_other_output() override;
  // A frame on the terminal at most 30 times a second; the transcript of a
  // pipe or file alone every 100 ms.
  std::chrono::milliseconds flush_period() const override;
  // A terminal shows the screen, or standard output takes its transcript.
  bool shown() const override { return screen_fd_ >= 0 || transcript_ != nullptr; }
  bool needs_every_row() const override { return transcript_ != nullptr; }
  // Standard output is the terminal the screen is drawn on.
  bool output_is_screen() const { return output_is_screen_; }
  // Throws StopSignal when a stop was asked for; a resume or a change of
  // size is acted on at the next frame.
  void check_signals();
  // Shows the last output and gives the terminal back; later calls do
  // nothing. After a stop signal the screen is drawn again from the model
  // first: the terminal may have dropped output still queued for it.
  // Returns the errno of a failed write of the transcript, or 0. Never
  // throws: a stop found here has been noted, and ends the run as that stop.
  int restore(bool after_stop = false) noexcept;

 private:
  // After a resume or a resize: the whole screen again with escape
  // sequences when the terminal holds 80x25, plain lines when not.
  void fit_to_size();
  void follow_job_control();
  // Brings the terminal to the model, when it is ours; `settle`: with every
  // row not yet in the terminal's scrollback (before a wait, at the end).
  void frame(bool settle = true);

  Screen& screen_;
  int screen_fd_ = -1;  // the terminal the screen is drawn on, or -1
  bool own_screen_fd_ = false;
  bool output_is_screen_ = false;
  bool drawing_ = false;  // escape sequences (vt_), else plain lines (lines_)
  bool refit_ = false;    // a resume or a change of size, for the next frame
  std::unique_ptr<VtDisplay> vt_;
  std::unique_ptr<LineDisplay> lines_;
  DescriptorSink standard_output_{1};
  std::unique_ptr<TranscriptDisplay> transcript_;
  std::unique_ptr<KeySource> keys_;
  bool restored_ = false;
};

// Whether the terminal is the program's now: false while it is given back
// (stopped, in the background, or ended). Async-signal-safe.
bool terminal_is_ours() noexcept;

// Gives back whatever a Terminal took, from anywhere and at once: only
// async-signal-safe calls, no memory. For the last resort when nothing else
// can run any more.
void give_back_terminal_now() noexcept;

}  // namespace quorvex
