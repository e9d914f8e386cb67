/*
 * Checks, as whole strings, the escape sequences that RenderTextRows returns for a frame of text
 * rows. Without a previous frame it clears the window first; with one it writes just the rows that
 * differ.
 */
#include "services/console/text_rows_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace deadkeys {
namespace {

constexpr WindowSize kWindow{4, 10};

TEST(TextRowsFrameTest, TheFirstFrameClearsTheWindowAndDrawsEachRowWithItsHighlight) {
  // The highlight is a half-open range counted in characters: 2 to 5 covers "a", the blank and the
  // two-byte letter. The empty third row needs no output after the clear.
  std::vector<TextRow> rows = {{"title"}, {"  a \xC3\xA1  e", 2, 5}, {}, {"end"}};
  EXPECT_EQ(RenderTextRows(nullptr, rows, kWindow),
            "\x1b[0m\x1b[2J"
            "\x1b[1;1Htitle\x1b[K"
            "\x1b[2;1H  \x1b[7ma \xC3\xA1\x1b[27m  e\x1b[K"
            "\x1b[4;1Hend\x1b[K");
}

TEST(TextRowsFrameTest, OnlyTheRowsThatChangedAreWritten) {
  // Row 2 keeps its text but its highlight moves, so it is redrawn; row 3 is missing from the next
  // frame, so it is erased.
  std::vector<TextRow> shown = {{"title"}, {"a b", 0, 1}, {"gone"}};
  std::vector<TextRow> next = {{"title"}, {"a b", 2, 3}};
  EXPECT_EQ(RenderTextRows(&shown, next, kWindow),
            "\x1b[2;1Ha \x1b[7mb\x1b[27m\x1b[K"
            "\x1b[3;1H\x1b[K");
  EXPECT_EQ(RenderTextRows(&next, next, kWindow), "") << "nothing changed, nothing written";
}

TEST(TextRowsFrameTest, RowsAreCutAtTheWindowsWidthInCharacters) {
  struct Case {
    const char* what;
    TextRow row;
    std::string drawn;
  } cases[] = {
      {"longer than the window", {"0123456789abc"}, "\x1b[1;1H0123456789"},
      {"as wide as the window: no erase, which would take its last character",
       {"0123456789"},
       "\x1b[1;1H0123456789"},
      {"two-byte characters count one column each",
       {"\xC3\xA1\xC3\xA9\xC3\xAD\xC3\xB3\xC3\xBA"
        "\xC3\xA1\xC3\xA9\xC3\xAD\xC3\xB3\xC3\xBA!"},
       "\x1b[1;1H\xC3\xA1\xC3\xA9\xC3\xAD\xC3\xB3\xC3\xBA\xC3\xA1\xC3\xA9\xC3\xAD\xC3\xB3\xC3\xBA"},
      {"a highlight past the text shows as blanks",
       {"ab", 1, 4},
       "\x1b[1;1Ha\x1b[7mb  \x1b[27m\x1b[K"},
      {"a highlight cut by the window",
       {"0123456789", 8, 12},
       "\x1b[1;1H01234567\x1b[7m89\x1b[27m"},
  };
  // An empty previous frame, unlike a null one, brings no clearing of the window.
  std::vector<TextRow> blank;
  for (const Case& c : cases) {
    EXPECT_EQ(RenderTextRows(&blank, {c.row}, kWindow), c.drawn) << c.what;
  }
}

TEST(TextRowsFrameTest, RowsPastTheWindowAreNotDrawn) {
  std::vector<TextRow> rows = {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}};
  std::vector<TextRow> blank;
  EXPECT_EQ(RenderTextRows(&blank, rows, WindowSize{2, 10}), "\x1b[1;1H1\x1b[K\x1b[2;1H2\x1b[K");
}

}  // namespace
}  // namespace deadkeys
