// The colours of the VGA palette registers as a terminal can show them: the 6-bit register
// value as RGB, its nearest xterm 256-colour index, and the SGR parameters for either form.
#pragma once

#include <cstdint>
#include <string>

namespace deadkeys {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

enum class ColourDepth { kTrueColour, k256 };

// A register value rgbRGB (lower-case bits add 85, upper-case 170); bits above 5 are ignored.
Rgb PaletteRegisterColour(std::uint8_t value);
// The nearest of the xterm colours whose look is fixed: the 6x6x6 cube (16-231) and the grey
// ramp (232-255). Colours 0-15 are left out because every terminal has its own idea of them.
int NearestXtermColour(Rgb colour);
// SGR parameters (without ESC [ and m): "38;2;r;g;b" / "38;5;n" and the 48 forms.
std::string ForegroundSgr(Rgb colour, ColourDepth depth);
std::string BackgroundSgr(Rgb colour, ColourDepth depth);

}  // namespace deadkeys
