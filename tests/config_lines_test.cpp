/*
 * Checks how a configuration file is split into lines, and how a reader can tell that it has read
 * enough of one. Tables give the exact lines for short files; random files then compare two ways
 * to the same lines: SplitConfigLines against FileServices, and a file read in chunks up to the
 * point ConfigurationReach gives against the whole file. The random engines have fixed seeds, so
 * with the same standard library a failing round comes back on the next run.
 */
#include "kbdtable/config_lines.h"

#include <gtest/gtest.h>

#include <random>

#include "services/files/files.h"
#include "services/text/error.h"
#include "support/memory_host_files.h"

namespace deadkeys {
namespace {

// Keeps the bytes alone, so two splits compare equal here even where their end_of_file_mark
// differs.
std::vector<std::string> Bytes(const std::vector<ConfigLine>& lines) {
  std::vector<std::string> bytes;
  for (const ConfigLine& line : lines) bytes.emplace_back(line.bytes);
  return bytes;
}

struct Split {
  const char* name;
  std::string file;
  std::vector<std::string> lines;
};

class SplitConfigLinesTest : public ::testing::TestWithParam<Split> {};

TEST_P(SplitConfigLinesTest, FollowsTheLineRules) {
  EXPECT_EQ(Bytes(SplitConfigLines(GetParam().file, 10)), GetParam().lines);
}

// A carriage return ends a line and takes the line feeds after it along; a line feed without one
// is an ordinary byte, and a carriage return right after such a line feed is ordinary too. The
// literals are broken after \x1A because a hex escape would swallow the c and d that follow. Each
// name becomes part of a test's name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Files, SplitConfigLinesTest,
    ::testing::Values(Split{"CrLf", "ab\r\ncd\r\n", {"ab", "cd"}},
                      Split{"CrAlone", "ab\rcd\r", {"ab", "cd"}},
                      Split{"CrAndSeveralLf", "ab\r\n\n\ncd", {"ab", "cd"}},
                      Split{"LfAlone", "ab\ncd\n", {"ab\ncd\n"}},
                      Split{"CrAfterLfIsOrdinary", "a\n\rb\rc\r", {"a\n\rb", "c"}},
                      Split{"EmptyLines", "\r\r\nx\r", {"", "", "x"}},
                      Split{"MarkEndsTheFile",
                            "ab\x1A"
                            "cd\r\nef\r",
                            {"ab"}},
                      Split{"MarkAtALineStart",
                            "ab\r\n\x1A"
                            "cd\r",
                            {"ab", ""}},
                      Split{"NoMoreThanAsked",
                            "1\r2\r3\r4\r5\r6\r7\r8\r9\r10\r11\r",
                            {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}}),
    [](const ::testing::TestParamInfo<Split>& info) { return info.param.name; });

TEST(ConfigLinesTest, KeepsTheWholeOfALongLineAndWhereAMarkStood) {
  std::vector<ConfigLine> lines = SplitConfigLines(std::string(300, 'x') + "\r\nab\x1A", 10);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].bytes.size(), 300u);
  EXPECT_EQ(lines[0].AsRead().size(), 255u);
  // Counted from 1: a and b come first, so the mark is the third byte.
  EXPECT_EQ(lines[1].end_of_file_mark, 3);
  EXPECT_TRUE(lines[1].Readable());
  // A mark with nothing before it still gives an entry, so at(0) finds one, but there is no line
  // in it to read.
  EXPECT_FALSE(SplitConfigLines("\x1A", 10).at(0).Readable());
}

}  // namespace
}  // namespace deadkeys

namespace deadkeys {
namespace {

// The lines the program's own reader returns, up to ten.
std::vector<std::string> ReaderLines(const std::string& file) {
  MemoryHostFiles drive;
  drive.PutFile("/c/T.TXT", file);
  FileServices files(drive, "/c");
  // Stands outside the try, so that an error on opening is not taken for the end of the file.
  files.OpenFile(FileMode::kInput, 2, ByteString("c:\\t.txt"));
  std::vector<std::string> lines;
  // A file of fewer than ten lines ends by the error, which is the normal way out here; the lines
  // read before it are kept because the vector is declared outside.
  try {
    while (lines.size() < 10) lines.emplace_back(files.ReadLine(2).View());
  } catch (const RaisedError& error) {
    EXPECT_EQ(error.number, kInputPastEnd);
  }
  return lines;
}

TEST(ConfigLinesTest, AgreesWithTheProgramsReaderOnRandomFiles) {
  std::mt19937 random(11);
  const std::string alphabet = "ab \r\r\n\n\x1A";
  // With at most 60 bytes no line comes near 255, where AsRead and the whole bytes would differ.
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1), length(0, 60);
  for (int round = 0; round < 2000; ++round) {
    std::string file;
    for (std::size_t i = length(random); i > 0; --i) file += alphabet[pick(random)];
    std::vector<std::string> lines;
    for (const ConfigLine& line : SplitConfigLines(file, 10)) {
      // The reader raises its error at a mark that starts a line, so that entry has no counterpart
      // among its lines.
      if (line.Readable()) lines.emplace_back(line.bytes);
    }
    ASSERT_EQ(lines, ReaderLines(file)) << "round " << round;
  }
}

}  // namespace
}  // namespace deadkeys

namespace deadkeys {
namespace {

// The bytes a reading that asks the reach after every chunk ends with: all of the file, or
// the first chunks up to the one after which it had enough.
std::string ReadAsFarAsNeeded(const std::string& file, std::size_t chunk) {
  // One reach sees the same text grow: each call gets everything read so far, not just the new
  // chunk. The chunk must be at least 1, or the position would not move; a last, shorter piece is
  // cut by substr itself.
  ConfigurationReach reach;
  std::string read;
  for (std::size_t at = 0; at < file.size();) {
    read += file.substr(at, chunk);
    at += chunk;
    if (reach.Enough(read)) break;
  }
  return read;
}

TEST(ConfigurationReachTest, StopsWhereNothingAfterCanChangeTheLines) {
  std::mt19937 random(23);
  // Long runs of one byte make lines past what is read and long runs of line feeds.
  const std::string alphabet = "ab \r\n\x1A";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1), run(1, 4000),
      chunk(1, 3000);
  for (int round = 0; round < 400; ++round) {
    std::string file;
    while (file.size() < 20000) {
      char byte = alphabet[pick(random)];
      // 0x1A and carriage returns alone, the rest in runs.
      file.append(byte == '\x1A' || byte == '\r' ? 1 : run(random) % (byte == '\n' ? 4000 : 300),
                  byte);
      // Letters and blanks above come in runs below 300 bytes; on one draw in six this adds up to
      // 4000 more.
      if (pick(random) == 0) file.append(run(random), 'a');
    }
    // The chunk size changes by the round, so a reading can stop between a carriage return and its
    // line feeds as well as inside a line.
    std::string read = ReadAsFarAsNeeded(file, chunk(random));
    ASSERT_EQ(Bytes(SplitConfigLines(read, 10)), Bytes(SplitConfigLines(file, 10)))
        << "round " << round;
  }
}

TEST(ConfigurationReachTest, NeedsNoMoreThanTenLinesOrALinePastWhatIsRead) {
  std::string ten_lines;
  // At 4 bytes a line, the tenth takes bytes 37 to 40: 38 bytes end after its letters, 39 after
  // its carriage return.
  for (int line = 0; line < 10; ++line) ten_lines += "ab\r\n";
  ConfigurationReach after_ten;
  EXPECT_FALSE(after_ten.Enough(ten_lines.substr(0, 38)));  // the tenth line may go on
  EXPECT_TRUE(after_ten.Enough(ten_lines.substr(0, 39)));   // its line feeds change no line

  std::string long_line(kLongestLineRead, 'a');
  ConfigurationReach within;
  // At exactly the limit the next byte could still be the carriage return; one more ordinary byte
  // settles that the line is too long.
  EXPECT_FALSE(within.Enough(long_line));
  EXPECT_TRUE(within.Enough(long_line + "a"));
  std::vector<ConfigLine> lines = SplitConfigLines(long_line + "a\r\nnext\r\n", 10);
  ASSERT_EQ(lines.size(), 1u);  // nothing after it is read
  EXPECT_TRUE(lines[0].PastWhatIsRead());
  EXPECT_EQ(lines[0].bytes.size(), kLongestLineRead + 1);

  ConfigurationReach mark;
  // Two lines and no carriage return at the end: the mark alone is enough, since it ends the file.
  EXPECT_TRUE(mark.Enough("ab\r\ncd\x1A"));
}

}  // namespace
}  // namespace deadkeys
