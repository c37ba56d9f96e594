/*
 * Builds the HTML lines of the reference list, the heading and the numbered entries, and passes
 * them to Channels without a line end, which the channel adds.
 */
#include "output/bibliography.hpp"

#include <cstring>

#include "output/channel.hpp"
#include "text/number_text.hpp"
#include "text/text.hpp"
#include "text/text_buffer.hpp"

namespace quorvex {

std::string heading_line() {
  const std::string quote = char_text(34);
  return join("<div align=", quote, "center", quote, "><b>REFERENCES</b><br></div>");
}

void write_heading_line(Channels& channels, int channel) { channels.write_line(channel, {heading_line()}); }

std::size_t put_entry_prefix(float entry_number, char* at) {
  TextBuffer<16> number;  // any number text fits
  append_number_text(number, entry_number);
  // Exactly its bytes: the entry may follow at once.
  std::memcpy(at, number.view().data(), number.size());
  // Two bytes leave out the literal's terminating zero: entry 7 gets "7. ", size 3.
  std::memcpy(at + number.size(), ". ", 2);
  return number.size() + 2;
}

void write_entry_line(Channels& channels, int channel, float entry_number, std::string_view entry_text) {
  // Room for the 16 characters of the number buffer and the 2 after them.
  char prefix[kEntryPrefixRoom];
  const std::size_t size = put_entry_prefix(entry_number, prefix);
  channels.write_line(channel, {std::string_view(prefix, size), entry_text, " <br>"});
}

}  // namespace quorvex
