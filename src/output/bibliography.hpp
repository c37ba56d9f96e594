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

// The same line made in place, where the entry was composed with room
// before it: its prefix (the number text and ". ") is at most
// kEntryPrefixRoom bytes, its end (" <br>" and the line end) is
// kEntryLineEnd.
inline constexpr std::size_t kEntryPrefixRoom = 18;
inline constexpr std::string_view kEntryLineEnd = " <br>\r\n";
// Puts entry `entry_number`'s prefix at `at`, and nothing after it;
// returns its size.
std::size_t put_entry_prefix(float entry_number, char* at);

// The prefixes of a run's entries, numbered by its wide counter, each the
// prefix of the counter in single precision. Below 10,000,000 the digits
// are the counter's own; above, consecutive numbers share one text (seven
// significant digits), which is kept and put again until it changes.
class EntryPrefixes {
 public:
  // As put_entry_prefix(single_of(entry_number), at).
  std::size_t put(std::uint64_t entry_number, char* at);

 private:
  std::uint64_t number_ = 0;  // the number `text_` is the prefix of; 0: none
  float single_ = 0;          // that number in single precision
  char text_[kEntryPrefixRoom]{};
  std::size_t size_ = 0;
};

// The same for entry `entry_number` of a run, its prefix from `prefixes`.
void write_entry_line(Channels& channels, int channel, EntryPrefixes& prefixes, std::uint64_t entry_number,
                      std::string_view entry_text);

// Where the entry's text begins in one of the file's lines: after the
// prefix's ". ", the first in the line (a number text has none).
std::size_t entry_text_offset(std::string_view line);

}  // namespace quorvex
