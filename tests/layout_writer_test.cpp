/*
 * Checks the file that ComposeLayout builds from an old image: the prefix up to the dead keys, a
 * count byte, a zero marker, the pairs, then the results. The tests read the written bytes by
 * position, counted from 1, or look at the error number raised when the entries or the whole file
 * grow too large.
 */
#include "layout/layout_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "services/text/error.h"
#include "support/error_of.h"

namespace deadkeys {
namespace {

// A layout image whose entries start at table_start: header bytes, dead keys, count, marker,
// and a few old entries.
ByteString LayoutWithTableAt(int table_start, std::string old_entries = "OLDENTRIESxxxx") {
  // Signature, dead keys, count and marker take 9 bytes, so table_start - 10 fillers put the first
  // entry at table_start. A start below 10 would turn the filler count into a huge unsigned
  // length.
  std::string bytes = "DS" + std::string(table_start - 10, 'h') + "\xB4`^\xA8~" + "\x07" +
                      std::string(1, '\0') + old_entries;
  return ByteString(bytes);
}

TEST(LayoutWriterTest, FiveGroupsOfTwelveGiveTheSixHundredFourteenByteFile) {
  ByteString image = LayoutWithTableAt(435);
  ByteString pairs(std::string(120, 'p'));
  ByteString results(std::string(60, 'r'));
  ByteString written = ComposeLayout(image, 435, pairs, results, 1);
  // 434 bytes stand before the entries, then 120 of pairs and 60 of results.
  ASSERT_EQ(written.Length(), 614);
  EXPECT_EQ(written.At(13), 0x4A);  // 586 = 0x024A
  EXPECT_EQ(written.At(14), 0x02);
  EXPECT_EQ(written.Left(12), image.Left(12));
  // Positions 15 to 432, dead keys included, must survive: before the count, only the size field
  // at 13 and 14 may change.
  EXPECT_EQ(written.Mid(15, 432 - 14), image.Mid(15, 432 - 14));
  EXPECT_EQ(written.At(433), 60);
  EXPECT_EQ(written.At(434), 0);
  EXPECT_EQ(written.Mid(435, 120), pairs);
  EXPECT_EQ(written.Mid(555, 60), results);
  EXPECT_EQ(written.At(13) + 256 * written.At(14), written.Length() - 28);
}

TEST(LayoutWriterTest, PortugueseSizeFieldIsAlsoTheLengthLess28) {
  ByteString image = LayoutWithTableAt(436);
  // 435 + 2 + 1 = 438 bytes, so the size field must hold 410.
  ByteString written = ComposeLayout(image, 436, ByteString("\xB4 "), ByteString("x"), 2);
  EXPECT_EQ(written.At(13) + 256 * written.At(14), written.Length() - 28);
}

TEST(LayoutWriterTest, EntryCountLimit) {
  ByteString image = LayoutWithTableAt(435);
  ByteString written;
  EXPECT_EQ(ErrorOf([&] {
              written = ComposeLayout(image, 435, ByteString(std::string(510, 'p')),
                                      ByteString(std::string(255, 'r')), 1);
            }),
            0);
  EXPECT_EQ(written.At(433), 0xFF);
  // The count has a single byte, and 256 does not fit in it.
  EXPECT_EQ(ErrorOf([&] {
              ComposeLayout(image, 435, ByteString(std::string(512, 'p')),
                            ByteString(std::string(256, 'r')), 1);
            }),
            5);
}

TEST(LayoutWriterTest, ShortPrefixesTakeOnlyTheSizeBytesThatFit) {
  struct Case {
    int prefix_length;
    std::string want_prefix;  // 'h' header, then what the size field left
  } cases[] = {
      {12, "DShhhhhhhhhh"},
      {13, "DShhhhhhhhhh\x9F"},
      {14, "DShhhhhhhhhh\x9F\x01"},
  };
  for (const Case& c : cases) {
    // Count and marker follow the prefix, so the entries start three past its length.
    int table_start = c.prefix_length + 3;
    ByteString image("DS" + std::string(30, 'h'));
    ByteString written = ComposeLayout(image, table_start, ByteString("\xB4 "), ByteString("z"), 1);
    // Z = 1 + 2 + 406 = 409 = 0x0199
    std::string want = c.want_prefix;
    // Index 12 is position 13, the low byte of the size; a prefix of 12 bytes ends before it.
    if (c.prefix_length >= 13) want[12] = '\x99';
    EXPECT_EQ(written.Left(c.prefix_length).View(), want) << c.prefix_length;
    EXPECT_EQ(written.Length(), c.prefix_length + 2 + 2 + 1);
  }
}

TEST(LayoutWriterTest, AFileTooLongForAByteStringRaisesFifteen) {
  ByteString image("DS" + std::string(32754, 'h') + std::string(1, '\0') + std::string(10, 't'));
  ASSERT_EQ(image.Length(), 32767);
  // The marker is the zero at 32757, so the result would need 32757 + 20 + 10 = 32787 bytes, over
  // the 32767 the image already fills.
  int table_start = 32758;
  EXPECT_EQ(ErrorOf([&] {
              ComposeLayout(image, table_start, ByteString(std::string(20, 'p')),
                            ByteString(std::string(10, 'r')), 1);
            }),
            15);
}

}  // namespace
}  // namespace deadkeys
