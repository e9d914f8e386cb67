/*
 * Pins the hexadecimal text helpers: how bytes are written out, and which characters are read back
 * as a digit's value.
 */
#include "services/text/hex.h"

#include <gtest/gtest.h>

namespace deadkeys {
namespace {

TEST(HexTest, WritesTwoUpperCaseDigitsAByte) {
  EXPECT_EQ(HexByte(0x00), "0x00");
  EXPECT_EQ(HexByte(0xE1), "0xE1");
  EXPECT_EQ(HexBytes(std::string_view("\x4D\x5A\xFF", 3)), "4D 5A FF");
  EXPECT_EQ(HexBytes(""), "");
}

TEST(HexTest, ReadsDigitsOfEitherCaseAndNothingAroundThem) {
  // The rejected characters lie just outside the accepted ranges: '/' and ':' stand on either side
  // of '0' to '9', for instance.
  struct Case {
    char digit;
    int value;
  } cases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15}, {'/', -1},
               {':', -1}, {'@', -1}, {'G', -1}, {'`', -1}, {'g', -1}, {'\0', -1}};
  for (const Case& c : cases) EXPECT_EQ(HexDigitValue(c.digit), c.value) << c.digit;
}

}  // namespace
}  // namespace deadkeys
