#include "text/cp437.hpp"

#include <cstdint>
#include <cstring>

namespace quorvex {

namespace {

// Glyphs of bytes 0x00 to 0xFF, eight to a line.
// clang-format off
constexpr std::string_view kGlyphs[256] = {
    " ", "\xe2\x98\xba", "\xe2\x98\xbb", "\xe2\x99\xa5", "\xe2\x99\xa6", "\xe2\x99\xa3", "\xe2\x99\xa0", "\xe2\x80\xa2",
    "\xe2\x97\x98", "\xe2\x97\x8b", "\xe2\x97\x99", "\xe2\x99\x82", "\xe2\x99\x80", "\xe2\x99\xaa", "\xe2\x99\xab", "\xe2\x98\xbc",
    "\xe2\x96\xba", "\xe2\x97\x84", "\xe2\x86\x95", "\xe2\x80\xbc", "\xc2\xb6", "\xc2\xa7", "\xe2\x96\xac", "\xe2\x86\xa8",
    "\xe2\x86\x91", "\xe2\x86\x93", "\xe2\x86\x92", "\xe2\x86\x90", "\xe2\x88\x9f", "\xe2\x86\x94", "\xe2\x96\xb2", "\xe2\x96\xbc",
    " ", "!", "\"", "#", "$", "%", "&", "'",
    "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7",
    "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G",
    "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W",
    "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g",
    "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w",
    "x", "y", "z", "{", "|", "}", "~", "\xe2\x8c\x82",
    "\xc3\x87", "\xc3\xbc", "\xc3\xa9", "\xc3\xa2", "\xc3\xa4", "\xc3\xa0", "\xc3\xa5", "\xc3\xa7",
    "\xc3\xaa", "\xc3\xab", "\xc3\xa8", "\xc3\xaf", "\xc3\xae", "\xc3\xac", "\xc3\x84", "\xc3\x85",
    "\xc3\x89", "\xc3\xa6", "\xc3\x86", "\xc3\xb4", "\xc3\xb6", "\xc3\xb2", "\xc3\xbb", "\xc3\xb9",
    "\xc3\xbf", "\xc3\x96", "\xc3\x9c", "\xc2\xa2", "\xc2\xa3", "\xc2\xa5", "\xe2\x82\xa7", "\xc6\x92",
    "\xc3\xa1", "\xc3\xad", "\xc3\xb3", "\xc3\xba", "\xc3\xb1", "\xc3\x91", "\xc2\xaa", "\xc2\xba",
    "\xc2\xbf", "\xe2\x8c\x90", "\xc2\xac", "\xc2\xbd", "\xc2\xbc", "\xc2\xa1", "\xc2\xab", "\xc2\xbb",
    "\xe2\x96\x91", "\xe2\x96\x92", "\xe2\x96\x93", "\xe2\x94\x82", "\xe2\x94\xa4", "\xe2\x95\xa1", "\xe2\x95\xa2", "\xe2\x95\x96",
    "\xe2\x95\x95", "\xe2\x95\xa3", "\xe2\x95\x91", "\xe2\x95\x97", "\xe2\x95\x9d", "\xe2\x95\x9c", "\xe2\x95\x9b", "\xe2\x94\x90",
    "\xe2\x94\x94", "\xe2\x94\xb4", "\xe2\x94\xac", "\xe2\x94\x9c", "\xe2\x94\x80", "\xe2\x94\xbc", "\xe2\x95\x9e", "\xe2\x95\x9f",
    "\xe2\x95\x9a", "\xe2\x95\x94", "\xe2\x95\xa9", "\xe2\x95\xa6", "\xe2\x95\xa0", "\xe2\x95\x90", "\xe2\x95\xac", "\xe2\x95\xa7",
    "\xe2\x95\xa8", "\xe2\x95\xa4", "\xe2\x95\xa5", "\xe2\x95\x99", "\xe2\x95\x98", "\xe2\x95\x92", "\xe2\x95\x93", "\xe2\x95\xab",
    "\xe2\x95\xaa", "\xe2\x94\x98", "\xe2\x94\x8c", "\xe2\x96\x88", "\xe2\x96\x84", "\xe2\x96\x8c", "\xe2\x96\x90", "\xe2\x96\x80",
    "\xce\xb1", "\xc3\x9f", "\xce\x93", "\xcf\x80", "\xce\xa3", "\xcf\x83", "\xc2\xb5", "\xcf\x84",
    "\xce\xa6", "\xce\x98", "\xce\xa9", "\xce\xb4", "\xe2\x88\x9e", "\xcf\x86", "\xce\xb5", "\xe2\x88\xa9",
    "\xe2\x89\xa1", "\xc2\xb1", "\xe2\x89\xa5", "\xe2\x89\xa4", "\xe2\x8c\xa0", "\xe2\x8c\xa1", "\xc3\xb7", "\xe2\x89\x88",
    "\xc2\xb0", "\xe2\x88\x99", "\xc2\xb7", "\xe2\x88\x9a", "\xe2\x81\xbf", "\xc2\xb2", "\xe2\x96\xa0", "\xc2\xa0",
};
// clang-format on

}  // namespace

std::string_view cp437_glyph(unsigned char byte) { return kGlyphs[byte]; }

int cp437_code_of(char32_t code) {
  if (code >= 0x20 && code < 0x7F) return static_cast<int>(code);
  for (int byte = 1; byte < 256; ++byte) {
    const std::string_view g = kGlyphs[byte];
    char32_t c = static_cast<unsigned char>(g[0]);
    if (g.size() > 1) {
      c &= 0xFF >> (g.size() + 1);
      for (std::size_t i = 1; i < g.size(); ++i) c = (c << 6) | (static_cast<unsigned char>(g[i]) & 0x3F);
    }
    if (c == code && (byte < 0x20 || byte >= 0x7F)) return byte;
  }
  return 0;
}

namespace {

// True when none of the eight bytes is below 0x20 or from 0x7F up. Eight
// bytes a test, two tests a step, make the glyphs of an entry several times
// cheaper than a test a byte (the EntryGlyphs benchmark).
bool all_plain(const char* bytes) {
  std::uint64_t w;
  std::memcpy(&w, bytes, sizeof w);
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  const std::uint64_t below_space = (w - 0x20 * kOnes) & ~w & kHighs;
  const std::uint64_t from_delete = ((w + kOnes) | w) & kHighs;
  return (below_space | from_delete) == 0;
}

bool is_plain(char byte) { return byte >= 0x20 && byte < 0x7F; }

// The length of the run of printable ASCII at the start of `bytes`.
std::size_t plain_run(std::string_view bytes) {
  const char* data = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t plain = 0;
  while (plain + 16 <= size && all_plain(data + plain) && all_plain(data + plain + 8)) plain += 16;
  if (plain + 8 <= size && all_plain(data + plain)) plain += 8;
  // The last eight bytes at once when they hold the rest: a row rarely ends
  // on a step.
  if (size >= 8 && plain + 8 > size && all_plain(data + size - 8)) return size;
  while (plain < size && is_plain(data[plain])) ++plain;
  return plain;
}

}  // namespace

void append_glyphs(std::string& out, std::string_view bytes) {
  while (!bytes.empty()) {
    // Printable ASCII is its own glyph: copy such runs whole.
    const std::size_t plain = plain_run(bytes);
    out.append(bytes.substr(0, plain));
    if (plain == bytes.size()) return;
    out.append(kGlyphs[static_cast<unsigned char>(bytes[plain])]);
    bytes.remove_prefix(plain + 1);
  }
}

}  // namespace quorvex
