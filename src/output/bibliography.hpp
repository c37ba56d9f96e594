#pragma once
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

}  // namespace quorvex
