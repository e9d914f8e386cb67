/*
 * Drives Console with a fake display, keyboard and timer and checks where texts, numbers and
 * replies land on a screen 80 columns wide that scrolls at row 24. Keys are queued before a
 * question is asked, and the outcome is read from the cursor and from the screen the fake display
 * holds. Tables that share the fixture's console clear the screen before each case, because the
 * cursor and the rows would otherwise carry over.
 */
#include "services/console/console.h"

#include <gtest/gtest.h>

#include <string>

#include "services/text/cp437.h"
#include "services/text/error.h"
#include "support/fake_console.h"

namespace deadkeys {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  // The tests read positions from display.shown, so the mode is set before any of them runs;
  // ConsoleModeTest builds its own console to see the mode refused.
  ConsoleTest() { console.SetScreenMode(Console::kGraphicsMode); }
  // Moves the cursor to a column of row 1 with blanks.
  void GoToColumn(int column) { console.PrintText(ByteString(std::string(column - 1, '.'))); }

  // The fakes are declared before the console that refers to them, so they are built first and
  // destroyed last.
  FakeDisplay display;
  FakeKeyboard keyboard;
  FakeTimer timer;
  Console console{display, keyboard, timer};
};

const ByteString kKeyboardPrompt =
    Cp437("    Teclado, 1<CR>=español, 2<CR>=portugués, 0<CR>=salir");

TEST_F(ConsoleTest, TheKeyboardReplyStartsInColumn59) {
  // In code page 437 ñ and é take one byte each. The prompt fills columns 1 to 56, the question
  // mark and blank take 57 and 58, and the reply starts in 59.
  ASSERT_EQ(kKeyboardPrompt.Length(), 56);
  keyboard.Type("2\r");
  EXPECT_EQ(console.AskNumber(kKeyboardPrompt), 2);
  EXPECT_EQ(display.shown.At(1, 59).byte, '2');
  EXPECT_EQ(display.shown.At(1, 58).byte, ' ');
  EXPECT_EQ(display.shown.At(1, 57).byte, '?');
  EXPECT_EQ(console.screen().Row(), 2);
  EXPECT_EQ(console.screen().Column(), 1);
}

TEST_F(ConsoleTest, FitRuleStartsANewRowForTextsUpTo80Bytes) {
  struct Case {
    int column;
    int length;
    int want_row, want_column;  // where the text's first byte lands
  } cases[] = {
      {1, 80, 1, 1},    // exactly a row
      {2, 79, 1, 2},    // fits to column 80
      {2, 80, 2, 1},    // one too many: new row
      {70, 12, 2, 1},   // does not fit in the rest
      {70, 81, 1, 70},  // longer than a row: starts here and wraps
  };
  for (const Case& c : cases) {
    console.ClearScreen();
    GoToColumn(c.column);
    // The X marks the first byte, so its place tells whether a new row was begun. From column 70
    // there are 11 columns left, one too few for 12 bytes.
    console.PrintText(ByteString("X" + std::string(c.length - 1, 'y')));
    EXPECT_EQ(display.shown.At(c.want_row, c.want_column).byte, 'X')
        << c.length << " bytes from column " << c.column;
  }
}

// Writing column 80 moves the cursor to the next row at once; the line end after it moves
// again, so a row filled to its end is followed by an empty one.
TEST_F(ConsoleTest, ARowFilledTo80MovesOnAtOnceAndTheLineEndMovesAgain) {
  // A reply has columns 59 to 80 of its first row, 22 bytes, and 80 in each row after it: 102 is
  // 22 + 80 and 182 is 22 + 160. On row 23 the full row moves the cursor to 24 and the line end
  // scrolls once, leaving the text on 22. On row 24 both steps scroll, which takes it from 24 to
  // 22 as well.
  struct Case {
    const char* what;
    int start_row;
    std::string text;   // printed, then a line end
    std::string reply;  // typed at the keyboard prompt instead, when not empty
    int want_row;       // where the cursor stands afterwards
    int full_row;       // the row that was filled to column 80, where it stands afterwards
  } cases[] = {
      {"a text of 80 bytes", 1, std::string(80, 'a'), "", 3, 1},
      {"a reply of 22 bytes", 1, "", std::string(22, 'r'), 3, 1},
      {"a reply of 102 bytes", 1, "", std::string(102, 'r'), 4, 2},
      {"a reply of 182 bytes", 1, "", std::string(182, 'r'), 5, 3},
      {"a text of 80 bytes on row 23", 23, std::string(80, 'a'), "", 24, 22},
      {"a text of 80 bytes on row 24 scrolls at once", 24, std::string(80, 'a'), "", 24, 22},
  };
  for (const Case& c : cases) {
    console.ClearScreen();
    for (int row = 1; row < c.start_row; ++row) console.NewLine();
    if (c.reply.empty()) {
      console.PrintText(ByteString(c.text));
      console.NewLine();
    } else {
      keyboard.Type(c.reply + "\r");
      // The number is of no interest here; the reply is asked for to move the cursor.
      console.AskNumber(kKeyboardPrompt);
    }
    EXPECT_EQ(console.screen().Row(), c.want_row) << c.what;
    EXPECT_EQ(console.screen().Column(), 1) << c.what;
    EXPECT_EQ(display.shown.At(c.full_row, 80).byte, c.reply.empty() ? 'a' : 'r') << c.what;
    EXPECT_EQ(display.Row(c.full_row + 1), "") << c.what;
  }
}

TEST_F(ConsoleTest, LongTextsWrapAfterColumn80AndScrollOnRow24) {
  for (int i = 0; i < 23; ++i) console.NewLine();
  console.PrintText(ByteString("first"));
  ASSERT_EQ(console.screen().Row(), 24);
  console.NewLine();  // scrolls
  EXPECT_EQ(display.Row(23), "first");
  EXPECT_EQ(console.screen().Row(), 24);
  // Longer than a row, so it starts on row 24 at once; filling column 80 scrolls, and the last 5
  // bytes go on the new row 24.
  console.PrintText(ByteString(std::string(85, 'w')));
  EXPECT_EQ(display.Row(22), "first");
  EXPECT_EQ(display.Row(23), std::string(80, 'w'));
  EXPECT_EQ(display.Row(24), "wwwww");
}

TEST_F(ConsoleTest, NumbersCarryASignPlaceAndATrailingBlank) {
  struct Case {
    int value;
    std::string want;
  } cases[] = {{2, " 2 "}, {62, " 62 "}, {-3, "-3 "}, {0, " 0 "}};
  for (const Case& c : cases) {
    console.ClearScreen();
    console.PrintNumber(c.value);
    // The bar makes the trailing blank visible, since Row gives a row's text without the blanks
    // after it.
    console.PrintText(ByteString("|"));
    EXPECT_EQ(display.Row(1), c.want + "|");
  }
}

TEST_F(ConsoleTest, ZoneGapReachesTheNextZoneOrANewRow) {
  // Zones are 14 columns wide and start at 1, 15, 29, 43 and 57. A cursor already at a zone's
  // start still goes on to the next one, and from 57 on the gap leads to a new row.
  struct Case {
    int column;
    int want_row, want_column;
  } cases[] = {{1, 1, 15},  {2, 1, 15},  {14, 1, 15}, {15, 1, 29}, {18, 1, 29},
               {43, 1, 57}, {56, 1, 57}, {57, 2, 1},  {70, 2, 1}};
  for (const Case& c : cases) {
    console.ClearScreen();
    GoToColumn(c.column);
    console.PrintZoneGap();
    EXPECT_EQ(console.screen().Row(), c.want_row) << "from column " << c.column;
    EXPECT_EQ(console.screen().Column(), c.want_column) << "from column " << c.column;
  }
}

TEST_F(ConsoleTest, TheLineReaderEditsAndKeepsAtMost255Bytes) {
  struct Case {
    // Erasing in an empty line does nothing. Of 256 keys the last is dropped, so the erase takes
    // the 255th and z fills its place. The pair with a zero byte needs its length given, or the
    // string would end before the zero.
    std::string keys, want;
  } cases[] = {
      {"ab\bc\r", "ac"},
      {"abc\x1b"
       "d\r",
       "d"},
      {"\b\bx\r", "x"},
      {std::string(300, 'k') + "\r", std::string(255, 'k')},
      {std::string(256, 'k') + "\bz\r", std::string(254, 'k') + "z"},
      {std::string("\x03\x00", 2) + "\r", std::string("\x03\x00", 2)},
      {"no enter", "no enter"},  // the input ends
  };
  for (const Case& c : cases) {
    // A keyboard and console for each case, so that input which has ended or keys left over do not
    // reach the next one.
    FakeKeyboard keys(c.keys);
    Console reader(display, keys, timer);
    reader.SetScreenMode(Console::kGraphicsMode);
    EXPECT_EQ(reader.AskText(ByteString("\"")).View(), c.want) << c.keys.substr(0, 20);
  }
}

TEST_F(ConsoleTest, ErasedKeysVanishFromTheScreen) {
  keyboard.Type("abc\b\r");
  console.AskText(ByteString("Q"));
  EXPECT_EQ(display.Row(1), "Q? ab");
}

TEST_F(ConsoleTest, AfterTheInputEndsEveryReplyIsEmpty) {
  keyboard.Type("1");
  EXPECT_EQ(console.AskNumber(ByteString("A")), 1);
  // The first reply ended because the input did. The second has to come out as 0 without asking
  // the keyboard again, so the count of reads must stand still.
  int reads = keyboard.reads;
  EXPECT_EQ(console.AskNumber(ByteString("B")), 0);
  EXPECT_EQ(keyboard.reads, reads);
}

TEST_F(ConsoleTest, TwoSecondsAre36Ticks) {
  // The PC's timer ticks about 18.2 times a second, which makes 36.4 ticks in 2 seconds, waited
  // for as 36 in a single call.
  console.WaitSeconds(2);
  EXPECT_EQ(timer.waits, std::vector<int>{36});
}

TEST_F(ConsoleTest, ColoursSetRegisterZeroFromTheBackgroundAndTheRestToDefaults) {
  // The low six bits of -9 are 64 - 9 = 55, or 0x37, and go to register 0; the 8 is the text
  // colour of what is printed next.
  console.SetColours(8, -9);
  EXPECT_EQ(display.shown.Registers()[0], 0x37);
  EXPECT_EQ(display.shown.Registers()[8], 0x38);
  EXPECT_EQ(display.shown.Registers()[6], 0x14);
  console.PrintText(ByteString("x"));
  EXPECT_EQ(display.shown.At(1, 1).colour, 8);
}

TEST(ConsoleModeTest, ADisplayWithoutTheModeRaisesFiveAndChangesNothing) {
  FakeDisplay display;
  display.can_take_graphics_mode = false;
  FakeKeyboard keyboard;
  FakeTimer timer;
  Console console(display, keyboard, timer);
  try {
    console.SetScreenMode(Console::kGraphicsMode);
    FAIL() << "no error raised";
  } catch (const RaisedError& error) {
    EXPECT_EQ(error.number, 5);
  }
  EXPECT_EQ(display.entered, 0);
  // After the refusal the console still works by rows: NewLine hands the row over, and Finish adds
  // neither a second one nor a lasting row.
  console.PrintText(ByteString("still here"));
  console.NewLine();
  console.Finish();
  ASSERT_EQ(display.finished_rows.size(), 1u);
  EXPECT_EQ(display.finished_rows[0], ByteString("still here"));
  EXPECT_TRUE(display.lasting_rows.empty());
}

}  // namespace
}  // namespace deadkeys
