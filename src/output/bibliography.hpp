#pragma once
#include <cstddef>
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

// The same line made in place, where the entry was composed with room
// before it: its prefix (the number text and ". ") is at most
// kEntryPrefixRoom bytes, its end (" <br>" and the line end) is
// kEntryLineEnd.
inline constexpr std::size_t kEntryPrefixRoom = 18;
inline constexpr std::string_view kEntryLineEnd = " <br>\r\n";
// Puts entry `entry_number`'s prefix at `at`, and nothing after it;
// returns its size.
std::size_t put_entry_prefix(float entry_number, char* at);

}  // namespace quorvex
