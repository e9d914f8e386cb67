/*
 * Converts a palette register value to RGB, and RGB to SGR parameters, either as the three
 * components or as an index into the fixed xterm colours. The index comes from comparing the best
 * cube colour with every grey step by squared distance. No state is kept between calls.
 */
#include "services/screen/vga_colours.h"

#include <array>
#include <cstdlib>

namespace deadkeys {

namespace {

constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};
constexpr int kCubeStart = 16;
constexpr int kGreyStart = 232;
constexpr int kGreySteps = 24;

// The two bits give 0, 85, 170 or 255. Register 0x14 has bits 4 and 2 set, which makes red 170,
// green 85 and blue 0.
std::uint8_t Component(std::uint8_t value, int low_bit, int high_bit) {
  return static_cast<std::uint8_t>(85 * ((value >> low_bit) & 1) + 170 * ((value >> high_bit) & 1));
}

int DistanceSquared(Rgb a, Rgb b) {
  int dr = a.red - b.red;
  int dg = a.green - b.green;
  int db = a.blue - b.blue;
  return dr * dr + dg * dg + db * db;
}

// The levels are unevenly spaced, so they are compared rather than computed: 170 takes step 3
// (175), 85 takes step 1 (95). A tie keeps the lower step.
int NearestCubeStep(int component) {
  int best = 0;
  for (int step = 1; step < 6; ++step) {
    if (std::abs(kCubeLevels[step] - component) < std::abs(kCubeLevels[best] - component))
      best = step;
  }
  return best;
}

std::string SgrFor(const char* plane, Rgb colour, ColourDepth depth) {
  std::string sgr = plane;
  if (depth == ColourDepth::kTrueColour) {
    // to_string widens the 8-bit components to int, so they come out as decimal digits and not as
    // characters.
    sgr += ";2;" + std::to_string(colour.red) + ";" + std::to_string(colour.green) + ";" +
           std::to_string(colour.blue);
  } else {
    sgr += ";5;" + std::to_string(NearestXtermColour(colour));
  }
  return sgr;
}

}  // namespace

Rgb PaletteRegisterColour(std::uint8_t value) {
  return Rgb{Component(value, 5, 2), Component(value, 4, 1), Component(value, 3, 0)};
}

int NearestXtermColour(Rgb colour) {
  // The cube is separable: the nearest cube colour takes the nearest level per component.
  int r = NearestCubeStep(colour.red);
  int g = NearestCubeStep(colour.green);
  int b = NearestCubeStep(colour.blue);
  Rgb cube{static_cast<std::uint8_t>(kCubeLevels[r]), static_cast<std::uint8_t>(kCubeLevels[g]),
           static_cast<std::uint8_t>(kCubeLevels[b])};
  // For 170, 85, 0 the steps are 3, 1, 0, giving 16 + 108 + 6 + 0 = 130.
  int best = kCubeStart + 36 * r + 6 * g + b;
  int best_distance = DistanceSquared(colour, cube);
  for (int step = 0; step < kGreySteps; ++step) {
    auto level = static_cast<std::uint8_t>(8 + 10 * step);
    int distance = DistanceSquared(colour, Rgb{level, level, level});
    // A grey must be strictly closer to win. For 85, 85, 85 the cube's 95s are 300 away and grey
    // step 8 (level 88) only 27, so the result is 240.
    if (distance < best_distance) {
      best = kGreyStart + step;
      best_distance = distance;
    }
  }
  return best;
}

std::string ForegroundSgr(Rgb colour, ColourDepth depth) { return SgrFor("38", colour, depth); }

std::string BackgroundSgr(Rgb colour, ColourDepth depth) { return SgrFor("48", colour, depth); }

}  // namespace deadkeys
