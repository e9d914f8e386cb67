/*
 * Checks the search for a layout image's table start, its two-byte signature and its dead keys.
 * The table start is compared with fixed values and with a plain reference walk, so that a faster
 * search cannot drift from the definition. Positions count from 1.
 */
#include "layout/layout_image.h"

#include <gtest/gtest.h>

#include <string>

#include "services/text/error.h"

namespace deadkeys {
namespace {

// The walk from zero byte to zero byte that defines the table start, kept here as the
// reference the quicker search must agree with.
int WalkToTableStart(const ByteString& image) {
  int j = 0;
  for (;;) {
    // Ends one past the last zero at or before position Length() - 10, or at 1 if there is none.
    // For 20 bytes with zeros at 2, 4 and 8, the searches begin at 1, 3, 5 and 9, and the last
    // finds nothing, so the result is 9.
    ++j;
    int q = image.Find(ByteString::FromCode(0), j);
    if (q > image.Length() - 10 || q == 0) return j;
    j = q;
  }
}

ByteString Bytes(std::string bytes) { return ByteString(bytes); }

TEST(LayoutImageTest, TableStartFollowsTheLastZeroBeforeTheLastTenBytes) {
  struct Case {
    const char* what;
    ByteString image;
    int want;
  } cases[] = {
      {"empty file", Bytes(""), 1},
      {"ten bytes", Bytes(std::string(10, '\0')), 1},
      {"zeros only in the last ten", Bytes("DS" + std::string(5, 'x') + std::string(10, '\0')), 1},
      {"zero just before the tail", Bytes("DS" + std::string(1, '\0') + std::string(10, 'x')), 4},
      {"first byte zero", Bytes(std::string(1, '\0') + std::string(10, 'x')), 2},
      {"last of several", Bytes(std::string("D\0S\0abc\0", 8) + std::string(12, 'x')), 9},
      {"no zero", Bytes(std::string(40, 'x')), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindTableStart(c.image), c.want) << c.what;
    EXPECT_EQ(WalkToTableStart(c.image), c.want) << c.what;
  }
}

TEST(LayoutImageTest, TableStartAgreesWithTheWalkAtEveryPlace) {
  for (int length = 0; length <= 40; ++length) {
    for (int zero = 0; zero < length; ++zero) {
      std::string bytes(length, 'a');
      bytes[zero] = '\0';
      // The second zero gives pairs that straddle the limit: with length 20 and zero 8, they stand
      // at positions 9 and 12, the limit is 10, and the start is 10.
      if (zero + 3 < length) bytes[zero + 3] = '\0';
      ByteString image(bytes);
      ASSERT_EQ(FindTableStart(image), WalkToTableStart(image)) << length << " " << zero;
    }
  }
}

TEST(LayoutImageTest, SignatureIsTheFirstTwoBytes) {
  EXPECT_TRUE(HasSignature(Bytes("DS")));
  EXPECT_TRUE(HasSignature(Bytes("DSxyz")));
  EXPECT_FALSE(HasSignature(Bytes("D")));
  EXPECT_FALSE(HasSignature(Bytes("")));
  EXPECT_FALSE(HasSignature(Bytes("ds")));
  EXPECT_FALSE(HasSignature(Bytes("SD")));
}

TEST(LayoutImageTest, DeadKeysAreTheFiveBytesBeforeTheCount) {
  ByteString image("DS" + std::string(8, 'h') + "ABCDE" + "\x07" + std::string(1, '\0') + "pp");
  // Header, dead keys, count and marker fill 10 + 5 + 1 + 1 = 17 bytes.
  int start = 18;
  EXPECT_EQ(DeadKeyBytes(image, start), ByteString("ABCDE"));
}

}  // namespace
}  // namespace deadkeys
