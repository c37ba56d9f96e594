/*
 * Checks sample code page glyphs against their UTF-8 bytes, then that no glyph holds a control
 * byte.
 */
#include "text/cp437.hpp"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

TEST(Cp437, GlyphsAreUtf8AndControlBytesHaveGlyphs) {
  EXPECT_EQ(cp437_glyph('A'), "A");
  EXPECT_EQ(cp437_glyph(0x82), "\xc3\xa9");      // é
  EXPECT_EQ(cp437_glyph(0x0D), "\xe2\x99\xaa");  // ♪
  EXPECT_EQ(cp437_glyph(0x1B), "\xe2\x86\x90");  // ←
  EXPECT_EQ(cp437_glyph(0x7F), "\xe2\x8c\x82");  // ⌂
  EXPECT_EQ(cp437_glyph(0xDB), "\xe2\x96\x88");  // █
  // 0xFF is a no-break space, not a plain one.
  EXPECT_EQ(cp437_glyph(0xFF), "\xc2\xa0");
  // Counts in an int, as an unsigned char would wrap from 255 to 0.
  for (int b = 0; b < 256; ++b) {
    for (const char c : cp437_glyph(static_cast<unsigned char>(b))) {
      EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << "byte " << b << " would act, not show";
    }
  }
}

}  // namespace
}  // namespace quorvex
