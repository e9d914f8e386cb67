#include "services/text/cp437.h"

#include <gtest/gtest.h>

namespace deadkeys {
namespace {

// The way back is a search of its own, so every glyph must find its byte again.
TEST(Cp437Test, EveryGlyphLeadsBackToItsByte) {
  for (int byte = 1; byte < 256; ++byte) {
    auto glyph = Cp437Glyph(static_cast<unsigned char>(byte));
    EXPECT_EQ(Cp437Byte(glyph), byte) << "byte " << byte;
  }
  EXPECT_EQ(Cp437Byte(U' '), 0x20);  // not 0, which shows the blank too
  EXPECT_EQ(Cp437Byte(U'€'), std::nullopt);
  EXPECT_EQ(Cp437Byte(0), std::nullopt);
  EXPECT_EQ(Cp437Byte(0x10FFFF), std::nullopt);
}

}  // namespace
}  // namespace deadkeys
