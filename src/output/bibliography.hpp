#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvex {

class Channels;

// The file's first line, 47 bytes before its CR LF.
std::string heading_line();

// Writes the heading line and its line end with one write call.
void write_heading_line(Channels& channels, int channel);

// Writes one entry's line with one write call: the number text of the entry
// number, ". ", the entry text and " <br>", each as it stands, then the line
// end.
void write_entry_line(Channels& channels, int channel, float entry_number, std::string_view entry_text);
void write_entry_line(Channels& channels, int channel, std::string_view number_text, std::string_view entry_text);

// The number texts of the entry numbers 1, 2, 3 and on, one after the
// other: the number in single precision, as write_entry_line takes it. Up
// to 9,999,999 that is " " and the digits, kept as a decimal counter (a
// conversion an entry would be a share of the run); beyond, the general
// conversion.
class EntryNumbers {
 public:
  // The text of the next entry number (1 at first); valid until the next call.
  std::string_view next();

 private:
  static constexpr std::uint64_t kCounted = 9'999'999;
  std::uint64_t number_ = 0;
  char digits_[9] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', '0'};  // up to 7 digits, right-aligned, after a blank
  std::size_t first_ = 8;                                           // where the counter's digits begin
  std::string general_;
};

}  // namespace quorvex
