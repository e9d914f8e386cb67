/*
 * Checks how a typed reply is turned into a number or a text, and how a number is narrowed to
 * single precision. Unreadable or out-of-range number replies give 0 instead of an error; only the
 * narrowing raises one.
 */
#include "services/text/reply_readers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "services/text/error.h"

namespace deadkeys {
namespace {

TEST(ReplyReadersTest, NumberReplies) {
  // Reading stops at the first character that cannot continue the number, but an unfinished
  // exponent as in "1e" voids it all. Prefixed values are 16-bit and signed, so &HFFFF is -1. The
  // range applies to the scaled value: 12e305 is 1.2e306 and kept, 12e306 is 1.2e307 and gives 0.
  struct Case {
    std::string reply;
    double want;
  } cases[] = {
      {"0", 0},
      {"1", 1},
      {"2", 2},
      {"  2", 2},
      {"\t\n2", 2},
      {"1,2", 1},
      {"1 2", 1},
      {"2abc", 2},
      {"", 0},
      {"abc", 0},
      {"1e", 0},
      {"1e+", 0},
      {"1.5", 1.5},
      {"-3", -3},
      {"+2", 2},
      {".5", 0.5},
      {"2.", 2},
      {"1e2", 100},
      {"1D2", 100},
      {"1d-1", 0.1},
      {"1E+1", 10},
      {"&H2", 2},
      {"&h2", 2},
      {"&H10001", 0},
      {"&HFFFF", -1},
      {"&H", 0},
      {"&HG", 0},
      {"&O17", 15},
      {"&Q17", 15},
      {"&17", 15},
      {"&B101", 5},
      {"&B2", 0},
      {"&8", 0},
      {"&H7FFF", 32767},
      {"&H8000", -32768},
      {"-", 0},
      {"1.00000001", 1.00000001},
      {"123456789012345678", 123456789012345678.0},
      {"1234567890123456789", 0},  // more than 18 digits
      {"1e306", 1e306},
      {"1e307", 0},
      {"1e-306", 1e-306},
      {"1e-307", 0},
      {"0.001e-304", 0},
      {"12e306", 0},
      {"12e305", 12e305},
      {"0e999", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadNumberReply(c.reply), c.want) << "reply \"" << c.reply << "\"";
}

TEST(ReplyReadersTest, TextReplies) {
  // Leading blanks and tabs go, trailing blanks stay. A comma ends the text unless it stands in
  // quotes, and an unclosed quote runs to the end.
  struct Case {
    std::string reply, want;
  } cases[] = {
      {"s", "s"},     {"  s", "s"},        {"s,x", "s"},       {"s ", "s "}, {"S", "S"},   {"", ""},
      {"\"s\"", "s"}, {"\"a,b\"c", "a,b"}, {"\"open", "open"}, {",s", ""},   {"\ts", "s"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadTextReply(c.reply), ByteString(c.want)) << "reply \"" << c.reply << "\"";
  }
}

int OverflowOf(double value) {
  try {
    ToSinglePrecision(value);
  } catch (const RaisedError& error) {
    return error.number;
  }
  return 0;
}

TEST(ReplyReadersTest, SinglePrecisionRoundsToNearestAndRaisesSixBeyondIt) {
  EXPECT_EQ(ToSinglePrecision(1.00000001), 1.0f);
  EXPECT_EQ(ToSinglePrecision(0.99999999), 1.0f);
  EXPECT_EQ(ToSinglePrecision(1.5), 1.5f);
  EXPECT_EQ(OverflowOf(1e38), 0);
  // This lies slightly above the largest float but still rounds to it, so the range must be judged
  // after rounding.
  EXPECT_EQ(OverflowOf(3.4028235e38), 0);
  EXPECT_EQ(OverflowOf(1e39), 6);
  EXPECT_EQ(OverflowOf(-1e39), 6);
  // 1e39 is a valid double, so reading succeeds and the narrowing raises.
  EXPECT_EQ(OverflowOf(ReadNumberReply("1e39")), 6);
}

}  // namespace
}  // namespace deadkeys
