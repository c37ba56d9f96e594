#include "output/bibliography.hpp"

#include "output/channel.hpp"
#include "text/number_text.hpp"
#include "text/text.hpp"
#include "text/text_buffer.hpp"

namespace quorvex {

std::string heading_line() {
  const std::string quote = char_text(34);
  return join("<div align=", quote, "center", quote, "><b>REFERENCES</b><br></div>");
}

void write_heading_line(Channels& channels, int channel) {
  channels.write_text(channel, heading_line());
  channels.write_line_end(channel);
}

void write_entry_line(Channels& channels, int channel, float entry_number, std::string_view entry_text) {
  TextBuffer<16> number;  // any number text fits
  append_number_text(number, entry_number);
  channels.write_text(channel, number.view());
  channels.write_text(channel, ". ");
  channels.write_text(channel, entry_text);
  channels.write_text(channel, " <br>");
  channels.write_line_end(channel);
}

}  // namespace quorvex
