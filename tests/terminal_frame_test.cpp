/*
 * Checks the escape sequences that draw a grid frame on a terminal, either as a whole window or as
 * the difference from the frame already shown. The tests build frames from a blank screen and
 * compare the output exactly where the order of sequences matters, or search and count in it where
 * only a property does. They cover changed spans, the cursor, palette changes, line wrapping, code
 * page glyphs and windows smaller than the grid.
 */
#include "services/screen/terminal_frame.h"

#include <gtest/gtest.h>

#include <string>

namespace deadkeys {
namespace {

constexpr WindowSize kStandardWindow{25, 80};

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// Row and column count from 1 as in the escape sequences, while the cells count from 0. The text
// is not wrapped, so it must fit between the column and the end of the row.
GridFrame WithText(int row, int column, std::string_view bytes, std::uint8_t colour = 8) {
  GridFrame frame = GridFrame::Of(Screen());
  for (char byte : bytes)
    frame.cells[row - 1][column++ - 1] = Cell{static_cast<std::uint8_t>(byte), colour};
  return frame;
}

TEST(TerminalFrameTest, WholeWindowPaintsTheBackgroundThenWhatIsNotBlank) {
  GridFrame frame = WithText(3, 5, "Hola");
  frame.cells[23][79] = Cell{'z', 15};
  std::string out = RenderWholeWindow(frame, kStandardWindow, ColourDepth::k256);
  // The background is set once for the clearing and stays in force, so the runs after it set only
  // their text colour. The cursor's own position comes last, since drawing moves the cursor.
  EXPECT_EQ(out,
            "\x1b[0;48;5;16m\x1b[H\x1b[2J"  // cleared in register 0's colour
            "\x1b[3;5H\x1b[38;5;240mHola"
            "\x1b[24;80H\x1b[38;5;231mz"
            "\x1b[1;1H");
}

TEST(TerminalFrameTest, ChangesRewriteOnlyTheChangedSpans) {
  GridFrame shown = GridFrame::Of(Screen());
  struct Case {
    const char* what;
    GridFrame next;
    std::string want;
  } cases[] = {
      {"nothing changed", shown, ""},
      {"one cell", WithText(3, 5, "A"), "\x1b[3;5H\x1b[0;38;5;240;48;5;16mA\x1b[1;1H"},
      {"near changes make one span", WithText(2, 1, "a    b"),
       "\x1b[2;1H\x1b[0;38;5;240;48;5;16ma    b\x1b[1;1H"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RenderChanges(shown, c.next, kStandardWindow, ColourDepth::k256), c.want) << c.what;
  }

  // The changes are in columns 1 and 70. Rewriting the 68 cells between them would alone exceed
  // the 60 bytes allowed, so two separate spans are needed.
  GridFrame far = WithText(2, 1, "a");
  far.cells[1][69] = Cell{'b', 8};
  std::string out = RenderChanges(shown, far, kStandardWindow, ColourDepth::k256);
  EXPECT_NE(out.find("\x1b[2;1H"), std::string::npos);
  EXPECT_NE(out.find("\x1b[2;70H"), std::string::npos);
  EXPECT_LT(out.size(), 60u) << "the unchanged cells between are jumped over";
}

TEST(TerminalFrameTest, AMovedCursorAloneIsMoved) {
  GridFrame shown = GridFrame::Of(Screen());
  GridFrame next = shown;
  next.cursor_row = 10;
  next.cursor_column = 59;
  EXPECT_EQ(RenderChanges(shown, next, kStandardWindow, ColourDepth::k256), "\x1b[10;59H");
}

// The column a terminal's cursor would stand in after each glyph of the output: past the last
// column, one more glyph would make the terminal wrap by itself, and on the last row scroll
// the whole window. Returns the glyphs written there.
int GlyphsPastTheEdge(const std::string& out, int columns) {
  int column = 1;
  int past = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
      // Expects sequences that end in one of these letters. Only H changes the column: "3;5" sets
      // it to 5, and no parameters at all set it to 1. Colours and clearing leave it alone.
      std::size_t final_byte = out.find_first_of("ABCDHJKm", i + 2);
      std::string parameters = out.substr(i + 2, final_byte - i - 2);
      if (out[final_byte] == 'H') {
        std::size_t semicolon = parameters.find(';');
        column = semicolon == std::string::npos ? 1 : std::stoi(parameters.substr(semicolon + 1));
      }
      // The loop's own step then moves past the final byte, so no part of a sequence is counted as
      // a glyph.
      i = final_byte;
    } else if ((static_cast<unsigned char>(out[i]) & 0xC0) != 0x80) {  // a glyph's first byte
      if (column > columns) ++past;
      ++column;
    }
  }
  return past;
}

TEST(TerminalFrameTest, AFullGridNeverLeansOnTheTerminalsOwnWrap) {
  GridFrame full = GridFrame::Of(Screen());
  for (auto& row : full.cells) row.fill(Cell{'x', 8});
  full.cursor_row = 24;
  full.cursor_column = 1;
  constexpr WindowSize kExactWindow{24, 80};
  // The window is exactly as large as the grid, so the last glyph lands in the bottom right
  // corner. If a row simply ran on from the one before, its first glyph would stand at column 81
  // and be counted.
  EXPECT_EQ(GlyphsPastTheEdge(RenderWholeWindow(full, kExactWindow, ColourDepth::k256), 80), 0);
  GridFrame shown = GridFrame::Of(Screen());
  std::string changes = RenderChanges(shown, full, kExactWindow, ColourDepth::k256);
  EXPECT_EQ(Count(changes, "x"), 24 * 80);
  EXPECT_EQ(GlyphsPastTheEdge(changes, 80), 0);
}

TEST(TerminalFrameTest, APaletteChangeRecoloursEverything) {
  GridFrame shown = WithText(5, 1, "texto");
  GridFrame next = shown;
  next.palette[0] = 0x37;
  std::string out = RenderChanges(shown, next, kStandardWindow, ColourDepth::kTrueColour);
  EXPECT_EQ(out.rfind("\x1b[0;48;2;255;255;170m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_NE(out.find("\x1b[5;1H\x1b[38;2;85;85;85mtexto"), std::string::npos)
      << "unchanged cells are drawn again";

  // The cells keep colour number 8 and only the register behind it changes, so comparing cells
  // alone would miss this.
  GridFrame text_register = shown;
  text_register.palette[8] = 0x3F;
  out = RenderChanges(shown, text_register, kStandardWindow, ColourDepth::k256);
  EXPECT_NE(out.find("\x1b[38;5;231mtexto"), std::string::npos);
}

TEST(TerminalFrameTest, GlyphsAreTheirCodePageCharacters) {
  // The length 4 keeps the zero byte in the string. Code page 437 gives í for A1, a smiling face
  // for 01 and a box corner for DA; the zero is drawn as a blank.
  GridFrame next = WithText(1, 1, std::string("\xa1\x01\x00\xda", 4));
  std::string out =
      RenderChanges(GridFrame::Of(Screen()), next, kStandardWindow, ColourDepth::k256);
  EXPECT_NE(out.find("\xc3\xad\xe2\x98\xba \xe2\x94\x8c"), std::string::npos);
}

TEST(TerminalFrameTest, ASmallerWindowCutsTheGrid) {
  GridFrame frame = WithText(24, 1, std::string(80, 'x'));
  frame.cursor_row = 24;
  frame.cursor_column = 80;
  std::string out = RenderWholeWindow(frame, WindowSize{20, 60}, ColourDepth::k256);
  EXPECT_EQ(Count(out, "x"), 0) << "row 24 lies outside the window";
  EXPECT_EQ(Count(out, "\x1b[21;"), 0);
  // The cursor at row 24, column 80 is held at the window's last row and column.
  EXPECT_TRUE(out.ends_with("\x1b[20;60H"));

  out = RenderWholeWindow(WithText(1, 1, std::string(80, 'x')), WindowSize{30, 60},
                          ColourDepth::k256);
  // The 20 characters beyond column 60 are dropped, not carried to the next row.
  EXPECT_EQ(Count(out, "x"), 60);
}

}  // namespace
}  // namespace deadkeys
