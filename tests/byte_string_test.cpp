/*
 * Pins down the rules of ByteString, a byte string whose positions count from one. Slices and
 * searches that run past the end are cut short or find nothing, while positions below one and
 * negative lengths raise error 5 and strings over 32767 bytes raise error 15. Most tests are
 * tables of cases run by one loop, with a label or position that tells which case failed.
 */
#include "services/text/byte_string.h"

#include <gtest/gtest.h>

#include <functional>

#include "services/text/error.h"
#include "support/error_of.h"

namespace deadkeys {
namespace {

const ByteString kHello("hello");

TEST(ByteStringTest, SlicesFollowTheOneBasedRules) {
  struct Case {
    const char* what;
    // Computed while the table is built, so a slice that throws ends the test before the first
    // comparison.
    ByteString got;
    std::string_view want;
  } cases[] = {
      {"Left within", kHello.Left(2), "he"},
      {"Left zero", kHello.Left(0), ""},
      {"Left beyond the length", kHello.Left(9), "hello"},
      {"Mid inside", kHello.Mid(2, 3), "ell"},
      {"Mid running off the end", kHello.Mid(4, 10), "lo"},
      {"Mid at the last byte", kHello.Mid(5, 1), "o"},
      {"Mid past the end", kHello.Mid(6, 1), ""},
      {"Mid of nothing", kHello.Mid(1, 0), ""},
      {"joined", kHello + ByteString(" you"), "hello you"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got.View(), c.want) << c.what;
}

TEST(ByteStringTest, FindLooksWhollyInsideFromThePosition) {
  ByteString text("abcabc");
  EXPECT_EQ(text.Find(ByteString("bc")), 2);
  EXPECT_EQ(text.Find(ByteString("bc"), 3), 5);
  // The last "bc" starts at 5; from 6 only "c" is left, and a match must lie wholly inside. Zero
  // means not found.
  EXPECT_EQ(text.Find(ByteString("bc"), 6), 0);
  EXPECT_EQ(text.Find(ByteString("cab")), 3);
  EXPECT_EQ(text.Find(ByteString("cabd")), 0);
  // A start far past the end is simply not found; it raises no error, unlike a start of 0.
  EXPECT_EQ(text.Find(ByteString("a"), 40), 0);
}

TEST(ByteStringTest, ReplaceNeverChangesTheLength) {
  struct Case {
    int position;
    std::string_view replacement, want;
  } cases[] = {
      {1, "XY", "XYcdef"}, {5, "XY", "abcdXY"}, {6, "XY", "abcdeX"},
      {7, "XY", "abcdef"}, {3, "", "abcdef"},
  };
  for (const Case& c : cases) {
    // A fresh string each round, since Replace changes it in place. At 6 only the X of "XY" fits
    // and the rest is dropped; at 7 nothing fits.
    ByteString text("abcdef");
    text.Replace(c.position, ByteString(c.replacement));
    EXPECT_EQ(text.View(), c.want) << "at " << c.position;
  }
}

TEST(ByteStringTest, OutOfRangeArgumentsRaiseFiveAndOverlongResultsFifteen) {
  struct Case {
    const char* what;
    // Held as a function so that the error arises inside ErrorOf and not while the table is built.
    // An expected error of 0 means that the step must succeed, which marks the valid side of each
    // limit.
    std::function<void()> step;
    int error;
  } cases[] = {
      {"Left of -1", [] { kHello.Left(-1); }, 5},
      {"Truncate to -1",
       [] {
         ByteString s("ab");
         s.Truncate(-1);
       },
       5},
      {"At 0", [] { kHello.At(0); }, 5},
      {"At one past the end", [] { kHello.At(kHello.Length() + 1); }, 5},
      {"At the last byte", [] { kHello.At(kHello.Length()); }, 0},
      {"At the first byte", [] { kHello.At(1); }, 0},
      {"Mid at 0", [] { kHello.Mid(0, 1); }, 5},
      {"Mid of -1 bytes", [] { kHello.Mid(1, -1); }, 5},
      {"Find from 0", [] { kHello.Find(ByteString("h"), 0); }, 5},
      {"Replace at 0",
       [] {
         ByteString s("ab");
         s.Replace(0, ByteString("x"));
       },
       5},
      {"code 256", [] { ByteString::FromCode(256); }, 5},
      {"code -1", [] { ByteString::FromCode(-1); }, 5},
      {"32768 bytes", [] { ByteString(std::string(32768, 'x')); }, 15},
      {"joined past 32767", [] { ByteString(std::string(32767, 'x')) + ByteString("y"); }, 15},
      {"32767 bytes fit", [] { ByteString(std::string(32767, 'x')); }, 0},
      {"code 255 fits", [] { ByteString::FromCode(255); }, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.step), c.error) << c.what;
}

TEST(ByteStringTest, EqualOnlyWithTheSameLengthAndBytes) {
  EXPECT_EQ(ByteString("ab"), ByteString("ab"));
  EXPECT_NE(ByteString("ab"), ByteString("ab "));
  // The length is given because a view made from the bare literal would stop at the zero byte and
  // equal "a".
  EXPECT_NE(ByteString(std::string_view("a\0", 2)), ByteString("a"));
  // A zero byte counts towards the length like any other.
  EXPECT_EQ(ByteString::FromCode(0).Length(), 1);
}

}  // namespace
}  // namespace deadkeys
