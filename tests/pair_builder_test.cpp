/*
 * Checks how the five base lines of a configuration become dead-key pairs, and how a group whose
 * result count does not match its base line is found. Each base line counts up to its first blank,
 * or to its end without one, and one more entry is added for the space bar.
 */
#include "layout/pair_builder.h"

#include <gtest/gtest.h>

#include <string>

namespace deadkeys {
namespace {

// Counts left out are zero, which is enough for the pair tests: the pairs expected there follow
// from the base lines alone.
Configuration WithBaseLines(std::array<std::string, 5> lines, std::array<int, 5> counts = {}) {
  Configuration configuration;
  for (int i = 0; i < 5; ++i) {
    configuration.base_lines[i] = ByteString(lines[i]);
    configuration.result_counts[i] = counts[i];
  }
  return configuration;
}

const ByteString kDeadKeys("\xB4`^\xA8~");

TEST(PairBuilderTest, OnePairPerBaseCharacterAndOneForTheSpaceBar) {
  struct Case {
    const char* what;
    // The literals are split after \xB4 because a following a or e would be read as another hex
    // digit of the escape.
    std::string first_line, want_first_group;
  } cases[] = {
      {"letters, blank, comment", "aei ignored",
       "\xB4"
       "a\xB4"
       "e\xB4"
       "i\xB4 "},
      {"empty line", "", "\xB4 "},
      {"no blank", "ab",
       "\xB4"
       "a\xB4"
       "b\xB4 "},
      {"blank first", " ab", "\xB4 "},
  };
  for (const Case& c : cases) {
    ByteString pairs = BuildPairs(kDeadKeys, WithBaseLines({c.first_line, "", "", "", ""}));
    // The four empty lines still give one pair each, dead key and blank.
    std::string want = c.want_first_group + "` ^ \xA8 ~ ";
    EXPECT_EQ(pairs.View(), want) << c.what;
  }
}

TEST(PairBuilderTest, SameBasesInTwoGroupsGiveSeparatePairsInGroupOrder) {
  ByteString pairs = BuildPairs(kDeadKeys, WithBaseLines({"a ", "a ", "", "", ""}));
  EXPECT_EQ(pairs.View(),
            "\xB4"
            "a\xB4 `a` ^ \xA8 ~ ");
}

TEST(PairBuilderTest, ALongLineWithoutBlankGivesAPairPerByte) {
  ByteString pairs = BuildPairs(kDeadKeys, WithBaseLines({std::string(254, 'x'), "", "", "", ""}));
  EXPECT_EQ(pairs.Length(), 2 * 255 + 2 * 4);
  // 254 pairs fill 508 bytes, so the space bar's pair starts at 509.
  EXPECT_EQ(pairs.Mid(2 * 254 + 1, 2).View(), "\xB4 ");
}

TEST(PairBuilderTest, TheFirstGroupOutOfStepIsNamed) {
  struct Case {
    const char* what;
    std::array<std::string, 5> lines;
    std::array<int, 5> counts;
    // Groups count from 1, and 0 means all are in step. "xy " needs 2 + 1 = 3 results, so a count
    // of 2 names group 3; "yz" without a blank also needs 3.
    int want;
  } cases[] = {
      {"all in step", {"ab ", " ", "x ", "", "yz"}, {3, 1, 2, 1, 3}, 0},
      {"short result line in group 3", {"ab ", " ", "xy ", " ", " "}, {3, 1, 2, 1, 1}, 3},
      {"no blank: nothing read for it", {"ab ", "cd", " ", " ", " "}, {3, 0, 1, 1, 1}, 2},
      {"two bad groups: the first", {"ab ", " ", " ", "q", "r"}, {3, 1, 1, 0, 0}, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FirstMismatchedGroup(WithBaseLines(c.lines, c.counts)), c.want) << c.what;
}

}  // namespace
}  // namespace deadkeys
