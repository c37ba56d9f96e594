#pragma once
#include <string>
#include <string_view>

namespace quorvex {

// The UTF-8 text of the glyph a code page 437 byte shows on the screen.
// Control bytes have glyphs too (0x01 is a smiling face); 0x00 shows blank.
std::string_view cp437_glyph(unsigned char byte);

// The code page 437 byte whose glyph is the character `code`, or 0 when
// the code page has none (byte 0 shows blank; it is nobody's glyph).
int cp437_code_of(char32_t code);

// Appends the glyphs of all the bytes.
void append_glyphs(std::string& out, std::string_view bytes);

}  // namespace quorvex
