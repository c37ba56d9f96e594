#include "terminal/keyboard.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "console/keys.hpp"
#include "support.hpp"

namespace quorvex {
namespace {

using testing::Pipe;

TEST(TerminalKeys, LoneEscapeAndSplitSequenceFromARealDescriptor) {
  Pipe pipe;
  TerminalKeys keys(pipe.read_end, {});
  pipe.send("\x1b");
  EXPECT_EQ(keys.next_key(), key::kEscape);  // nothing followed within the timeout

  pipe.send("\x1b[");
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    pipe.send("D");
  });
  EXPECT_EQ(keys.next_key(), key::kLeft);
  later.join();
  pipe.send("\x7fq");
  EXPECT_EQ(keys.next_key(), key::kBackspace);
  EXPECT_EQ(keys.next_key(), 'q');
  pipe.close_writer();
  EXPECT_EQ(keys.next_key(), key::kEndOfInput);
}

TEST(StreamKeys, BytesAreKeysAndLineEndsAreEnter) {
  Pipe pipe;
  pipe.send("ab\r\ncd\nx\ry\x1b\x7f");
  pipe.close_writer();
  StreamKeys keys(pipe.read_end, {});
  std::vector<int> got;
  for (int k; (k = keys.next_key()) != key::kEndOfInput;) got.push_back(k);
  const std::vector<int> expected = {'a', 'b', key::kEnter, 'c', 'd', key::kEnter, 'x', key::kEnter, 'y', 27, 0x7f};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(keys.next_key(), key::kEndOfInput);
}

// Answers given as arguments are keys as a pipe's bytes are, each followed
// by Enter, and the keyboard's keys come only after them.
TEST(AnswerKeys, EachAnswerThenEnterThenTheKeyboard) {
  testing::ScriptedKeys keyboard{'k'};
  AnswerKeys keys({"5", "caf\xc3\xa9", "a\r", "\xc3", ""}, keyboard);
  std::vector<int> got;
  for (int i = 0; i < 12; ++i) got.push_back(keys.next_key());
  const std::vector<int> expected = {
      '5',        key::kEnter, 'c', 'a',         'f',
      0x82,       key::kEnter, 'a', key::kEnter,  // CR and the Enter after it: one, as CR LF
      0xc3,       key::kEnter,                    // a character cut off stays its byte
      key::kEnter};                               // an empty answer
  EXPECT_EQ(got, expected);
  EXPECT_EQ(keys.next_key(), 'k');
}

}  // namespace
}  // namespace quorvex
