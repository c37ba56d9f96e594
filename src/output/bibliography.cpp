#include "output/bibliography.hpp"

#include <cstring>

#include "text/number_reader.hpp"
#include "text/number_text.hpp"
#include "text/text.hpp"
#include "text/text_buffer.hpp"

namespace quorvex {

std::string heading_line() {
  const std::string quote = char_text(34);
  return join("<div align=", quote, "center", quote, "><b>REFERENCES</b><br></div>");
}

std::size_t put_entry_prefix(float entry_number, char* at) {
  TextBuffer<16> number;  // any number text fits
  append_number_text(number, entry_number);
  // Exactly its bytes: the entry may follow at once.
  std::memcpy(at, number.view().data(), number.size());
  // Two bytes leave out the literal's terminating zero: entry 7 gets "7. ", size 3.
  std::memcpy(at + number.size(), ". ", 2);
  return number.size() + 2;
}

namespace {
constexpr std::uint64_t kPlain = 10'000'000;  // below: a space and the digits
constexpr std::uint64_t kExact = 1ULL << 24;  // below: the single is the number itself
}  // namespace

std::size_t EntryPrefixes::put(std::uint64_t entry_number, char* at) {
  if (entry_number < kPlain) {
    char digits[8];
    char* first = digits + sizeof digits;
    std::uint64_t rest = entry_number;
    do {
      *--first = static_cast<char>('0' + rest % 10);
      rest /= 10;
    } while (rest != 0);
    const auto count = static_cast<std::size_t>(digits + sizeof digits - first);
    at[0] = ' ';
    std::memcpy(at + 1, first, count);
    std::memcpy(at + 1 + count, ". ", 2);
    return count + 3;
  }
  // Seven significant digits of an exact whole number change only where
  // its last digit becomes 5 or 6 (rounding to nearest, ties either way);
  // past 2^24 the single itself tells.
  bool same = false;
  float single = 0;
  if (entry_number < kExact) {
    same = number_ != 0 && entry_number == number_ + 1 && entry_number % 10 != 5 && entry_number % 10 != 6;
  } else {
    single = single_of(entry_number);
    same = number_ >= kExact && single == single_;
  }
  if (!same) {
    size_ = put_entry_prefix(entry_number < kExact ? static_cast<float>(entry_number) : single, text_);
    single_ = single;
  }
  number_ = entry_number;
  std::memcpy(at, text_, size_);
  return size_;
}

std::size_t EntryPrefixes::size(std::uint64_t entry_number) {
  if (entry_number < kPlain) {
    std::size_t digits = 1;
    for (std::uint64_t ten = 10; ten <= entry_number; ten *= 10) ++digits;
    return digits + 3;
  }
  char prefix[kEntryPrefixRoom];
  return put(entry_number, prefix);
}

std::size_t EntryPrefixes::room_up_to(std::uint64_t last) {
  // From 10,000,000 on, the general form: more digits may make a shorter
  // text, and the room is the most any takes. Below, the last is the longest.
  if (last >= 10'000'000) return kEntryPrefixRoom;
  char prefix[kEntryPrefixRoom];
  return EntryPrefixes().put(last, prefix);
}

void append_entry_line(std::string& lines, EntryPrefixes& prefixes, std::uint64_t entry_number,
                       std::string_view entry_text) {
  const std::size_t at = lines.size();
  lines.resize(at + kEntryPrefixRoom);
  lines.resize(at + prefixes.put(entry_number, lines.data() + at));
  lines.append(entry_text);
  lines.append(kEntryLineEnd);
}

EntryLineTexts entry_line_texts(std::string_view line) {
  // The prefix ends at the line's first ". ": a number text has none.
  const std::size_t dot = line.find(". ");
  const std::size_t begin = dot == std::string_view::npos ? 0 : dot + 2;
  const std::size_t end = line.size() - kEntryLineEnd.size();
  return {line.substr(0, begin), line.substr(begin, end - begin),
          kEntryLineEnd.substr(0, kEntryLineEnd.size() - kLineEnd.size())};
}

}  // namespace quorvex
