#include "output/bibliography.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "text/number_reader.hpp"
#include "text/number_text.hpp"

namespace quorvex {
namespace {

// A line is made in place with room for its prefix before the entry: the
// longest number texts (from 10,000,000 on, in the general form) must fit
// the most room there is, and no prefix may write over the entry after it.
TEST(EntryPrefix, IsTheNumberTextAndItsDotWithinTheRoom) {
  for (const std::uint64_t number : {std::uint64_t{1}, std::uint64_t{9}, std::uint64_t{10}, std::uint64_t{999'999},
                                     std::uint64_t{9'999'999}, std::uint64_t{10'000'000}, std::uint64_t{16'777'217},
                                     std::uint64_t{123'456'789'012}, std::uint64_t{1} << 63, UINT64_MAX}) {
    SCOPED_TRACE(number);
    std::string expected;
    append_number_text(expected, single_of(number));
    expected += ". ";
    // The entry may follow the prefix at once: nothing is written after it.
    std::string room(kEntryPrefixRoom + 8, '#');
    const std::size_t size = put_entry_prefix(single_of(number), room.data());
    EXPECT_EQ(room.substr(0, size), expected);
    EXPECT_LE(size, kEntryPrefixRoom);
    EXPECT_EQ(room.substr(size), std::string(room.size() - size, '#')) << "written past the prefix";
  }
}

// The prefixes of a run's numbers, made from its counter: the same bytes as
// the number text of each number in single precision, whatever numbers came
// before (in turn, or from elsewhere: a window's first), their sizes told
// without the text, and where the entry's text begins in the line.
TEST(EntryPrefixes, AreTheNumberTextsOfTheCounterInSinglePrecision) {
  const auto expected_of = [](std::uint64_t number) {
    std::string expected;
    append_number_text(expected, single_of(number));
    return expected + ". ";
  };
  EntryPrefixes sizes;  // asked for the same numbers, in the same order
  const auto check = [&](EntryPrefixes& prefixes, std::uint64_t number) {
    std::string room(kEntryPrefixRoom + 8, '#');
    const std::size_t size = prefixes.put(number, room.data());
    EXPECT_EQ(sizes.size(number), size) << number;
    EXPECT_EQ(EntryPrefixes().size(number), size) << number;
    EXPECT_EQ(room.substr(0, size), expected_of(number)) << number;
    EXPECT_EQ(room.substr(size), std::string(room.size() - size, '#')) << number;
    const std::string line = room.substr(0, size) + "\"T\". x <br>\r\n";
    const EntryLineTexts texts = entry_line_texts(line);
    EXPECT_EQ(texts.prefix.size(), size) << number;
    EXPECT_EQ(texts.entry, "\"T\". x") << number;
    EXPECT_EQ(texts.end, " <br>") << number;
  };
  EntryPrefixes in_turn;
  // Runs of numbers where the texts change: digits added, the hand-over to
  // the general form, ties of its rounding, and past 2^24.
  for (const std::uint64_t start :
       {std::uint64_t{1}, std::uint64_t{99'990}, std::uint64_t{9'999'900}, std::uint64_t{10'000'000},
        std::uint64_t{12'345'600}, std::uint64_t{16'777'100}, std::uint64_t{99'999'990}, std::uint64_t{1} << 40}) {
    for (std::uint64_t n = start; n < start + 400; ++n) check(in_turn, n);
  }
  // Numbers out of turn, each with prefixes of its own and after others.
  for (const std::uint64_t number : {std::uint64_t{10'000'005}, std::uint64_t{10'000'015}, std::uint64_t{16'777'216},
                                     std::uint64_t{16'777'217}, std::uint64_t{10'000'006}, UINT64_MAX}) {
    EntryPrefixes fresh;
    check(fresh, number);
    check(in_turn, number);
  }
}

// Every number of a stretch in turn, across the hand-over to the general
// form and across 2^24.
TEST(EntryPrefixes, EveryNumberOfLongStretchesInTurn) {
  for (const std::uint64_t start : {std::uint64_t{9'950'000}, std::uint64_t{(1U << 24) - 100'000}}) {
    EntryPrefixes prefixes, sizes;
    char room[kEntryPrefixRoom];
    char expected[kEntryPrefixRoom];
    for (std::uint64_t n = start; n < start + 200'000; ++n) {
      const std::size_t size = prefixes.put(n, room);
      const std::size_t want = put_entry_prefix(single_of(n), expected);
      ASSERT_EQ(std::string_view(room, size), std::string_view(expected, want)) << n;
      ASSERT_EQ(sizes.size(n), want) << n;
    }
  }
}

}  // namespace
}  // namespace quorvex
