// Quorvex in a web page: the program's core on a WASI host whose screen,
// keys and end are the page's. It runs in a Web Worker; the worker's
// script gives it the imports below and the WASI calls (the file becomes a
// download, "CONS:" a text the page offers).
//
// The keys come from the page as the bytes a terminal would send (256: a
// lone Esc's time is up), decoded as a terminal's are. A key the page has
// not sent yet cannot be waited for: the import then ends the run where it
// stands, and the page runs the program again from the start with the keys
// so far, once the next one comes. The same answers give the same screen.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/key_decoder.hpp"
#include "core/driver.hpp"
#include "core/error_stop.hpp"
#include "core/screen_devices.hpp"
#include "generator/random_source.hpp"
#include "output/bibliography.hpp"
#include "runtime/runtime_error.hpp"
#include "text/cp437.hpp"
#include "wasi/files.hpp"
#include "wasi/raised_errors.hpp"

// What the page gives the module.
extern "C" {
// The screen: its 25 rows of 80 glyphs as UTF-8, one LF after each, and
// the cursor; `done` and `total` entries made of those asked.
__attribute__((import_module("quorvex"), import_name("show"))) void page_show(const char* rows, std::size_t size,
                                                                              int row, int column, double done,
                                                                              double total);
// The next byte of the keys, or 256 when a lone Esc's time is up.
__attribute__((import_module("quorvex"), import_name("next_key"))) int page_next_key();
// A line of "CONS:", as UTF-8, its line end LF.
__attribute__((import_module("quorvex"), import_name("console"))) void page_console(const char* text, std::size_t size);
// The run ended with `status`, and the error stop's words for under the
// screen (empty for none).
__attribute__((import_module("quorvex"), import_name("ended"))) void page_ended(int status, const char* words,
                                                                                std::size_t size);
}

namespace quorvex {
namespace {

class PageKeys final : public KeySource {
 public:
  static constexpr int kEscapeTimeUp = 256;
  int next_key() override {
    for (;;) {
      if (const auto k = decoder_.take()) return *k;
      const int byte = page_next_key();
      if (byte == kEscapeTimeUp)
        decoder_.expire();
      else
        decoder_.feed(static_cast<unsigned char>(byte));
    }
  }

 private:
  KeyDecoder decoder_;
};

// The page's screen: a frame at every flush, at most 30 a second while
// entries are made; only what the model keeps at a frame is read.
class PageScreen final : public ConsoleOutput {
 public:
  explicit PageScreen(const Screen& screen) : screen_(screen) {}
  // The run has ended: as a terminal given back, the cursor stands at the
  // start of a fresh row (one that holds nothing yet), where whatever came
  // next would begin.
  void finish() {
    ended_ = true;
    flush();
  }
  void flush() override {
    int row = screen_.row(), column = screen_.column();
    if (ended_ && !(column == 1 && !screen_.wrap_pending() && screen_.row_content(row).empty())) {
      row = std::min(row + 1, Screen::kRows);
      column = 1;
    }
    frame_.clear();
    for (int row = 1; row <= Screen::kRows; ++row) {
      append_glyphs(frame_, screen_.row_text(row));
      frame_ += '\n';
    }
    page_show(frame_.data(), frame_.size(), row, column, static_cast<double>(done), static_cast<double>(total));
  }
  bool needs_every_row() const override { return false; }
  std::chrono::milliseconds flush_period() const override { return std::chrono::milliseconds(33); }

  std::uint64_t done = 0, total = 0;

 private:
  const Screen& screen_;
  std::string frame_;
  bool ended_ = false;
};

// "SCRN:" and "CONS:" on the page's screen, as on a terminal the screen is
// drawn on; the lines of "CONS:" are also the page's, as text.
class PageDevices final : public ChannelScreen {
 public:
  explicit PageDevices(Console& console) : devices_(console, true) {}
  void write_screen_line(std::initializer_list<std::string_view> texts) override { devices_.write_screen_line(texts); }
  bool write_console_line(std::string_view line) override {
    text_.clear();
    append_glyphs(text_, line.substr(0, line.size() - kLineEnd.size()));
    text_ += '\n';
    page_console(text_.data(), text_.size());
    return devices_.write_console_line(line);
  }
  void before_wait() override { devices_.before_wait(); }

 private:
  ScreenDevices devices_;
  std::string text_;
};

// The output, its entry lines counted for the progress shown.
class CountedOutput final : public Output {
 public:
  CountedOutput(Output& output, PageScreen& screen) : output_(output), screen_(screen) {}
  void open_output(int channel, std::string_view name) override { output_.open_output(channel, name); }
  void write_line(int channel, std::initializer_list<std::string_view> texts) override {
    output_.write_line(channel, texts);
  }
  bool takes_many_lines(int channel) const override { return output_.takes_many_lines(channel); }
  void write_entry_line(int channel, std::string_view line) override {
    output_.write_entry_line(channel, line);
    ++screen_.done;
  }
  void write_lines(int channel, const EntryLines& lines) override {
    output_.write_lines(channel, lines);
    screen_.done += lines.size();
  }
  std::size_t lines_stored() const override { return output_.lines_stored(); }
  void close_all() override { output_.close_all(); }
  void close_all_quietly() noexcept override { output_.close_all_quietly(); }

 private:
  Output& output_;
  PageScreen& screen_;
};

struct Run {
  Console& console;
  PageScreen& shown;
  Output& output;
  Driver& driver;
};
Run* g_run = nullptr;  // for the error stop, made where an error is raised

[[noreturn]] void end_with_error(int number, std::string_view detail) {
  const std::string words = error_report(number, detail);
  if (g_run) {
    error_stop(g_run->console, g_run->output, number, g_run->driver.location());
    g_run->shown.finish();
  }
  page_ended(number, words.data(), words.size());
  std::_Exit(number);
}

}  // namespace
}  // namespace quorvex

// The glyphs of the bytes 0 to 255 as the screen shows them, UTF-8, ended
// by byte 0: for the page's own checks of its font.
extern "C" __attribute__((export_name("glyphs"))) const char* page_glyphs() {
  static char table[256 * 3 + 1];
  std::size_t at = 0;
  for (int byte = 0; byte < 256; ++byte) {
    const std::string_view glyph = quorvex::cp437_glyph(static_cast<unsigned char>(byte));
    for (const char c : glyph) table[at++] = c;
  }
  table[at] = 0;
  return table;
}

int main() {
  using namespace quorvex;
  Screen screen;
  PageScreen shown(screen);
  PageKeys keys;
  Console console(screen, keys, &shown);
  PageDevices devices(console);
  WasiFiles files(devices);
  CountedOutput output(files, shown);
  RandomSource source;
  DriverHost host;
  // The count asked for is known once the entries begin.
  host.entries = [&](GeneratorState& draws, std::uint64_t count) -> std::unique_ptr<EntrySource> {
    shown.total = count;
    return std::make_unique<EntriesInTurn>(draws, count);
  };
  Driver driver(console, output, source, std::move(host));
  Run run{console, shown, output, driver};
  g_run = &run;
  set_error_stop_at_throw(end_with_error);
  driver.run();
  end_program(console, output);
  shown.finish();
  page_ended(0, "", 0);
  return 0;
}
