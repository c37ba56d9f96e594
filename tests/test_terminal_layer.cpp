/*
 * Tests the path from raw terminal bytes to keys and from a screen model back to bytes. Key tests
 * feed a decoder directly, or give a key reader one end of a real pipe so that timing and end of
 * input count too. Display tests attach a display to a screen, change the screen, and compare what
 * reached the pipe. That pipe is read only after its write end is closed, since the closing is
 * what ends the read.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "console/console.hpp"
#include "support.hpp"
#include "terminal/key_decoder.hpp"
#include "terminal/keyboard.hpp"
#include "terminal/transcript_display.hpp"
#include "terminal/vt_display.hpp"
#include "text/cp437.hpp"

namespace quorvex {
namespace {

// Takes keys after every byte, so the result doesn't depend on how many keys the decoder can hold
// at once. With expire_at_end the sequence timeout is played by hand, which releases whatever an
// unfinished sequence still holds.
std::vector<int> decode(std::string_view bytes, bool expire_at_end) {
  KeyDecoder decoder;
  std::vector<int> keys;
  for (const char c : bytes) {
    decoder.feed(static_cast<unsigned char>(c));
    while (const auto k = decoder.take()) keys.push_back(*k);
  }
  if (expire_at_end) {
    decoder.expire();
    while (const auto k = decoder.take()) keys.push_back(*k);
  }
  return keys;
}

TEST(KeyDecoder, TerminalBytesBecomeKeys) {
  using V = std::vector<int>;
  // A 0 among the expected keys is input taken in as one unit that has no key here: the six bytes
  // of ctrl-left give one 0, not six keys. Bytes that don't form valid UTF-8 come through one by
  // one with their own values, and so does a character cut off by the timeout.
  const struct {
    const char* name;
    std::string bytes;
    bool expire;
    V keys;
  } cases[] = {
      {"DEL is Backspace", "\x7f", false, V{key::kBackspace}},
      {"BS is Backspace", "\x08", false, V{key::kBackspace}},
      {"CR is Enter", "\r", false, V{key::kEnter}},
      {"LF is Enter", "\n", false, V{key::kEnter}},
      {"left arrow", "\x1b[D", false, V{key::kLeft}},
      {"left arrow, application mode", "\x1bOD", false, V{key::kLeft}},
      {"other arrows", "\x1b[A\x1b[B\x1b[C\x1bOA", false, V{0, 0, 0, 0}},
      {"ctrl-left is not plain left", "\x1b[1;5D", false, V{0}},
      {"function keys", "\x1b[15~\x1bOP\x1b[[A", false, V{0, 0, 0}},
      {"home, end, delete", "\x1b[H\x1b[F\x1b[3~", false, V{0, 0, 0}},
      {"lone Esc after the timeout", "\x1b", true, V{key::kEscape}},
      {"cut-off sequence after the timeout", "\x1b[1", true, V{0}},
      {"Esc twice then a sequence", "\x1b\x1b[D", false, V{key::kEscape, key::kLeft}},
      {"alt with a key", "\x1bx", false, V{0}},
      {"plain bytes", "a\x01 ", false, V{'a', 0x01, ' '}},
      {"UTF-8 characters of the code page", "caf\xc3\xa9 \xe2\x96\x88\xe2\x98\xba", false,
       V{'c', 'a', 'f', 0x82, ' ', 0xDB, 0x01}},
      {"UTF-8 characters it lacks", "\xe2\x82\xac\xf0\x9f\x98\x80", false, V{0, 0}},
      {"bytes that are not UTF-8 stay", "\x82\xe9x\xc3\x1b[D", false, V{0x82, 0xE9, 'x', 0xC3, key::kLeft}},
      {"overlong and surrogate forms", "\xc0\xaf\xed\xa0\x80", false, V{0xC0, 0xAF, 0xED, 0xA0, 0x80}},
      {"a character cut off by the timeout", "\xe2\x96", true, V{0xE2, 0x96}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes, c.expire), c.keys) << c.name;
}

// A sequence may arrive over several reads, so the decoder must hold its state between bytes and
// give no key early. 0xC3 0xA9 is é, which is 0x82 in the code page. Expiring with nothing held
// must not produce a key.
TEST(KeyDecoder, SequenceSplitAcrossReadsIsStillOneKey) {
  KeyDecoder decoder;
  decoder.feed(0x1b);
  EXPECT_TRUE(decoder.pending());
  decoder.feed('[');
  EXPECT_FALSE(decoder.take());
  decoder.feed('D');
  EXPECT_EQ(decoder.take(), key::kLeft);
  decoder.feed(0xc3);
  EXPECT_TRUE(decoder.pending());
  EXPECT_FALSE(decoder.take());
  decoder.feed(0xa9);
  EXPECT_EQ(decoder.take(), 0x82);
  decoder.expire();
  EXPECT_FALSE(decoder.take());
}

// Owns both descriptors and closes them at the end of the test.
struct Pipe {
  int read_end = -1, write_end = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read_end = fds[0];
    write_end = fds[1];
  }
  ~Pipe() {
    ::close(read_end);
    // The write end may already be closed; -1 marks that, so the same number is not closed twice.
    if (write_end >= 0) ::close(write_end);
  }
  // Blocks if the pipe is full, so a test that reads later can send only what fits in its buffer.
  void send(std::string_view bytes) {
    EXPECT_EQ(::write(write_end, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  void close_writer() {
    ::close(write_end);
    write_end = -1;
  }
};

TEST(TerminalKeys, LoneEscapeAndSplitSequenceFromARealDescriptor) {
  Pipe pipe;
  TerminalKeys keys(pipe.read_end, {});
  pipe.send("\x1b");
  EXPECT_EQ(keys.next_key(), key::kEscape);  // nothing followed within the timeout

  pipe.send("\x1b[");
  std::thread later([&] {
    // The pause must stay shorter than the reader's escape timeout; otherwise the held bytes would
    // be given up before the D arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    pipe.send("D");
  });
  EXPECT_EQ(keys.next_key(), key::kLeft);
  // The thread uses pipe by reference, so it has to end before the test goes on with the pipe or
  // leaves it.
  later.join();
  pipe.send("\x7fq");
  EXPECT_EQ(keys.next_key(), key::kBackspace);
  EXPECT_EQ(keys.next_key(), 'q');
  pipe.close_writer();
  EXPECT_EQ(keys.next_key(), key::kEndOfInput);
}

// CR LF counts as one Enter, and a lone CR or LF as one each. Unlike the terminal reader, this one
// passes 0x1B and 0x7F on as plain bytes.
TEST(StreamKeys, BytesAreKeysAndLineEndsAreEnter) {
  Pipe pipe;
  pipe.send("ab\r\ncd\nx\ry\x1b\x7f");
  // Closed before the first read, so the loop below reaches the end of input instead of waiting
  // for more.
  pipe.close_writer();
  StreamKeys keys(pipe.read_end, {});
  std::vector<int> got;
  for (int k; (k = keys.next_key()) != key::kEndOfInput;) got.push_back(k);
  const std::vector<int> expected = {'a', 'b', key::kEnter, 'c', 'd', key::kEnter, 'x', key::kEnter, 'y', 27, 0x7f};
  EXPECT_EQ(got, expected);
  // The end of input is lasting: asking again gives it again.
  EXPECT_EQ(keys.next_key(), key::kEndOfInput);
}

TEST(Cp437, GlyphsAreUtf8AndControlBytesHaveGlyphs) {
  EXPECT_EQ(cp437_glyph('A'), "A");
  EXPECT_EQ(cp437_glyph(0x82), "\xc3\xa9");      // é
  EXPECT_EQ(cp437_glyph(0x0D), "\xe2\x99\xaa");  // ♪
  EXPECT_EQ(cp437_glyph(0x1B), "\xe2\x86\x90");  // ←
  EXPECT_EQ(cp437_glyph(0x7F), "\xe2\x8c\x82");  // ⌂
  EXPECT_EQ(cp437_glyph(0xDB), "\xe2\x96\x88");  // █
  EXPECT_EQ(cp437_glyph(0xFF), "\xc2\xa0");
  // A terminal would obey a byte below 0x20 or 0x7F instead of drawing it, so no glyph may contain
  // one, not even those of the control codes.
  for (int b = 0; b < 256; ++b) {
    for (const char c : cp437_glyph(static_cast<unsigned char>(b))) {
      EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << "byte " << b << " would act, not show";
    }
  }
}

// Reads what a display wrote to a pipe.
std::string drain(int fd) {
  // Returns only once read gives 0, which needs every write end closed; with one still open it
  // would wait forever.
  std::string out;
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  return out;
}

// A cleared screen model shown through a display that writes into a pipe.
template <typename Display>
struct Shown {
  // The order of the members matters: display is built from screen and pipe, so both must be
  // declared before it.
  Pipe pipe;
  Screen screen;
  Display display{screen, pipe.write_end};
  Shown() {
    // The listener is set before the clear so that the display is told of it.
    screen.set_listener(&display);
    screen.clear();
  }
  // Everything the display wrote.
  std::string output() {
    // To be called last, as the display has nowhere to write afterwards.
    pipe.close_writer();
    return drain(pipe.read_end);
  }
};

TEST(VtDisplay, DrawsWithoutAutowrapAndScrollsTheRegion) {
  Shown<VtDisplay> shown;
  Screen& screen = shown.screen;
  VtDisplay& display = shown.display;
  screen.place("Pr\x82s\r");
  display.flush();
  // The text is on the top row, so 24 line ends carry the cursor past row 24 and force a scroll.
  for (int i = 0; i < 24; ++i) screen.end_line();
  display.flush();
  const std::string out = shown.output();
  EXPECT_NE(out.find("\x1b[0;37;40m\x1b[H\x1b[2J"), std::string::npos);
  EXPECT_NE(out.find("Pr\xc3\xa9s\xe2\x99\xaa"), std::string::npos);
  EXPECT_EQ(out.find('\r'), std::string::npos);  // a CR byte shows its glyph, never moves the cursor
  // Moves to the start of row 24, then sends ESC D, which scrolls up by one line. The literal is
  // split because D is a hex digit and would be read as part of \x1b.
  EXPECT_NE(out.find("\x1b[24;1H\x1b"
                     "D"),
            std::string::npos);
}

TEST(VtDisplay, OutputPerEntryGrowsWithItsLengthNotTheScreen) {
  Shown<VtDisplay> shown;
  Screen& screen = shown.screen;
  VtDisplay& display = shown.display;
  testing::ScriptedKeys no_keys;
  Console console(screen, no_keys);
  for (int i = 0; i < 30; ++i) console.end_line();  // the window is scrolling from here on
  display.flush();
  // Measures one entry from flush to flush, and expects all of its output to go out in a single
  // write.
  const auto cost = [&](std::size_t length) {
    const std::size_t before = display.bytes_written();
    const std::size_t writes_before = display.writes();
    console.end_line();
    console.print_text(std::string(length, 'e'));
    console.end_line();
    display.flush();
    EXPECT_EQ(display.writes() - writes_before, 1u);
    return display.bytes_written() - before;
  };
  const std::size_t short_entry = cost(100);
  const std::size_t long_entry = cost(300);
  shown.output();
  // The bounds allow 60 and 80 bytes of control sequences on top of the letters. Redrawing 24 rows
  // of 80 columns would take about 1920 bytes and fail both.
  EXPECT_LT(short_entry, 100 + 60u);
  EXPECT_LT(long_entry, 300 + 80u);
  // The 200 extra letters must really be sent; a display that dropped them would pass the upper
  // bounds.
  EXPECT_GT(long_entry, short_entry + 150);
}

TEST(TranscriptDisplay, EachRowOnceAsTheCursorLeavesIt) {
  Shown<TranscriptDisplay> shown;
  Screen& screen = shown.screen;
  screen.place("Prompt?");
  screen.place(std::string(80, 'w'));  // wraps onto the next row
  screen.erase_back();
  screen.erase_back();  // back up into the first row...
  screen.place("WW");   // ...and down again: no row is written twice
  screen.end_line();
  screen.end_line();
  screen.place("last \x82");
  for (int i = 0; i < 30; ++i) screen.end_line();
  screen.place("tail");
  shown.display.finish();
  // "Prompt?" and 73 of the 80 w fill the first row, and 7 wrap. Two are erased, which leaves 5
  // before "WW". The first of the 30 line ends closes the "last" row, so 29 empty rows follow, and
  // finish() writes "tail" with its line end.
  const std::string expected = "Prompt?" + std::string(73, 'w') + "\n" + std::string(5, 'w') + "WW\n\nlast \xc3\xa9\n" +
                               std::string(29, '\n') + "tail\n";
  EXPECT_EQ(shown.output(), expected);
}

// The row is unfinished, yet it must go out without a line end and without finish(), or a reader
// at the other end would never see the question.
TEST(TranscriptDisplay, APromptIsWrittenWhenItsAnswerIsAwaited) {
  Shown<TranscriptDisplay> shown;
  shown.screen.place("Seed? ");
  shown.display.awaiting_answer();  // what a reader of the pipe sees while the program waits
  EXPECT_EQ(shown.output(), "Seed? ");
}

TEST(TranscriptDisplay, ThePromptRowIsCompletedWhenLeft) {
  Shown<TranscriptDisplay> shown;
  testing::ScriptedKeys keys;
  // The literal is split because c is a hex digit and would join \x08. The backspace removes b, so
  // the answer is "ac".
  keys.type(
      "ab\x08"
      "c\n");
  Console console(shown.screen, keys, &shown.display);
  shown.screen.place("Seed? ");
  EXPECT_EQ(console.read_line(), "ac");
  console.end_line();
  shown.screen.place("Again? ");
  shown.display.awaiting_answer();
  shown.display.finish();
  // A row already written as a prompt gets only its missing rest: "ac" and a line end for the
  // first, just the line end for the second. The erased b never shows.
  EXPECT_EQ(shown.output(), "Seed? ac\nAgain? \n");
}

}  // namespace
}  // namespace quorvex
