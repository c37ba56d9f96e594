#include "output/bibliography.hpp"

#include "output/channel.hpp"
#include "text/number_reader.hpp"
#include "text/number_text.hpp"
#include "text/text.hpp"
#include "text/text_buffer.hpp"

namespace quorvex {

std::string heading_line() {
  const std::string quote = char_text(34);
  return join("<div align=", quote, "center", quote, "><b>REFERENCES</b><br></div>");
}

void write_heading_line(Channels& channels, int channel) { channels.write_line(channel, {heading_line()}); }

void write_entry_line(Channels& channels, int channel, float entry_number, std::string_view entry_text) {
  TextBuffer<16> number;  // any number text fits
  append_number_text(number, entry_number);
  write_entry_line(channels, channel, number.view(), entry_text);
}

void write_entry_line(Channels& channels, int channel, std::string_view number_text, std::string_view entry_text) {
  channels.write_line(channel, {number_text, ". ", entry_text, " <br>"});
}

std::string_view EntryNumbers::next() {
  ++number_;
  if (number_ > kCounted) {
    general_ = number_text(single_of(number_));
    return general_;
  }
  std::size_t at = sizeof digits_ - 1;
  while (at >= first_ && digits_[at] == '9') digits_[at--] = '0';
  if (at < first_) {
    digits_[at] = '1';  // a digit more
    first_ = at;
    digits_[first_ - 1] = ' ';
  } else {
    ++digits_[at];
  }
  return {digits_ + first_ - 1, sizeof digits_ - first_ + 1};
}

}  // namespace quorvex
