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

}  // namespace
}  // namespace quorvex
