/*
 * Feeds terminal bytes to a KeyDecoder one at a time and checks the key codes that come out. Table
 * cases go through a helper that gives each string a new decoder, takes keys after every byte and
 * can end with an expiry, which settles input still undecided. The second test drives one decoder
 * by hand to look at it between the bytes of a key.
 */
#include "console/key_decoder.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/keys.hpp"

namespace quorvex {
namespace {

std::vector<int> decode(std::string_view bytes, bool expire_at_end) {
  KeyDecoder decoder;
  std::vector<int> keys;
  for (const char c : bytes) {
    decoder.feed(static_cast<unsigned char>(c));
    while (const auto k = decoder.take()) keys.push_back(*k);
  }
  // Without the expiry, bytes still held give no key, so the cases that skip it also show that
  // their last byte completes the input.
  if (expire_at_end) {
    decoder.expire();
    while (const auto k = decoder.take()) keys.push_back(*k);
  }
  return keys;
}

TEST(KeyDecoder, TerminalBytesBecomeKeys) {
  using V = std::vector<int>;
  const struct {
    const char* name;
    std::string bytes;
    bool expire;
    // A 0 is one whole sequence or character without a key of its own, not one byte: the five
    // bytes of "\x1b[15~" give a single 0.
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

TEST(KeyDecoder, SequenceSplitAcrossReadsIsStillOneKey) {
  KeyDecoder decoder;
  decoder.feed(0x1b);
  EXPECT_TRUE(decoder.pending());
  decoder.feed('[');
  // No key at all is expected here; a key of 0 would count as one and fail this.
  EXPECT_FALSE(decoder.take());
  decoder.feed('D');
  EXPECT_EQ(decoder.take(), key::kLeft);
  decoder.feed(0xc3);
  EXPECT_TRUE(decoder.pending());
  EXPECT_FALSE(decoder.take());
  decoder.feed(0xa9);
  EXPECT_EQ(decoder.take(), 0x82);
  // Nothing is held any more, so expiring must not produce another key.
  decoder.expire();
  EXPECT_FALSE(decoder.take());
}

}  // namespace
}  // namespace quorvex
