/*
 * Follows a palette register value to its RGB colour, then to the colour parameters of a terminal
 * sequence, either as true colour or as the nearest of the 256 indexed colours.
 */
#include "services/screen/vga_colours.h"

#include <gtest/gtest.h>

namespace deadkeys {
namespace {

TEST(VgaColoursTest, RegistersGiveTheirColourInBothForms) {
  struct Case {
    // Bits 0 to 2 add 170 to blue, green and red, and bits 3 to 5 add 85 in the same order. 0x37
    // is 110111, so red and green reach 255 and blue stays at 170.
    std::uint8_t value;
    Rgb rgb;
    int xterm;
    const char* true_colour;
    const char* colour_256;
  } cases[] = {
      {0x37, {255, 255, 170}, 229, "38;2;255;255;170", "38;5;229"},  // the light yellow background
      {0x38, {85, 85, 85}, 240, "38;2;85;85;85", "38;5;240"},  // dark grey: the ramp is nearer
      {0x00, {0, 0, 0}, 16, "38;2;0;0;0", "38;5;16"},
      {0x3F, {255, 255, 255}, 231, "38;2;255;255;255", "38;5;231"},
      {0x14, {170, 85, 0}, 130, "38;2;170;85;0", "38;5;130"},  // brown: low green, high red
      {0x01, {0, 0, 170}, 19, "38;2;0;0;170", "38;5;19"},
      {0xC0, {0, 0, 0}, 16, "38;2;0;0;0", "38;5;16"},  // only six bits count
  };
  for (const Case& c : cases) {
    // The cast makes the stream print a number; a std::uint8_t would print as a character.
    SCOPED_TRACE(::testing::Message() << "register value 0x" << std::hex << int(c.value));
    Rgb rgb = PaletteRegisterColour(c.value);
    EXPECT_EQ(rgb, c.rgb);
    EXPECT_EQ(NearestXtermColour(rgb), c.xterm);
    EXPECT_EQ(ForegroundSgr(rgb, ColourDepth::kTrueColour), c.true_colour);
    EXPECT_EQ(ForegroundSgr(rgb, ColourDepth::k256), c.colour_256);
  }
}

TEST(VgaColoursTest, BackgroundsUseTheBackgroundPlane) {
  Rgb yellow = PaletteRegisterColour(0x37);
  EXPECT_EQ(BackgroundSgr(yellow, ColourDepth::kTrueColour), "48;2;255;255;170");
  EXPECT_EQ(BackgroundSgr(yellow, ColourDepth::k256), "48;5;229");
}

TEST(VgaColoursTest, NearestColourNeverUsesTheTerminalsOwnSixteen) {
  // Covers all six-bit values. Terminals can redefine entries 0 to 15, so even black must give 16,
  // not 0.
  for (int value = 0; value < 64; ++value) {
    int index = NearestXtermColour(PaletteRegisterColour(static_cast<std::uint8_t>(value)));
    EXPECT_GE(index, 16) << value;
    EXPECT_LE(index, 255) << value;
  }
}

}  // namespace
}  // namespace deadkeys
