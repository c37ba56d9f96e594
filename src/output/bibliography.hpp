#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quorvex {

// The file's lines, as bytes: the heading, then one line an entry, each
// ended by CR LF.

inline constexpr std::string_view kLineEnd = "\r\n";

// The file's first line, 47 bytes before its CR LF.
std::string heading_line();

// An entry's line: its prefix (the number text of the entry number and
// ". "), the entry text, then kEntryLineEnd. The prefix is at most
// kEntryPrefixRoom bytes, so that a line can be made in place, where the
// entry was composed with that much room before it.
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
  // The size put() gives, from the counter's digits where they are the text.
  std::size_t size(std::uint64_t entry_number);
  // The room that holds the prefix of every number from 1 up to `last`.
  static std::size_t room_up_to(std::uint64_t last);

 private:
  std::uint64_t number_ = 0;  // the number `text_` is the prefix of; 0: none
  float single_ = 0;          // that number in single precision
  char text_[kEntryPrefixRoom]{};
  std::size_t size_ = 0;
};

// Appends entry `entry_number`'s line to `lines`.
void append_entry_line(std::string& lines, EntryPrefixes& prefixes, std::uint64_t entry_number,
                       std::string_view entry_text);

// An entry's line in its parts, as a screen prints them: the prefix, the
// entry text and " <br>" (the line end's CR LF left out).
struct EntryLineTexts {
  std::string_view prefix, entry, end;
};
EntryLineTexts entry_line_texts(std::string_view line);

// Entries' lines, whole and in order: line i ends at ends[i] of `bytes`.
// Lines for an output that writes nothing may be left unmade (`room` not
// 0): each then holds `room` bytes of no meaning where its prefix goes,
// its entry and kEntryLineEnd after them.
struct EntryLines {
  std::string_view bytes;
  std::span<const std::uint32_t> ends;
  std::uint32_t room = 0;
  bool empty() const { return ends.empty(); }
  std::size_t size() const { return ends.size(); }
  std::string_view line(std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends[i - 1];
    return bytes.substr(begin, ends[i] - begin);
  }
  std::string_view entry(std::size_t i) const {
    if (room == 0) return entry_line_texts(line(i)).entry;
    const std::string_view unmade = line(i);
    return unmade.substr(room, unmade.size() - room - kEntryLineEnd.size());
  }
};

}  // namespace quorvex
