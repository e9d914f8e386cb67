/*
 * Checks that a configuration comes out the same from a text in memory and from a file read line
 * by line through FileServices, whether the reading succeeds or falls short. ReadThroughFiles
 * turns the error of a short file into the kind of result ParseConfiguration gives, so one table
 * can serve both. A second test deals with lines longer than 255 bytes, which the reader hands out
 * in pieces that have to be put together again.
 */
#include "config/config_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/text/error.h"
#include "support/memory_host_files.h"

namespace deadkeys {
namespace {

// The configuration the program reads from a file holding these bytes; on error 62, none, and
// the shortfall that the file services' record of the reading gives.
ConfigurationRead ReadThroughFiles(const std::string& file) {
  MemoryHostFiles drive;
  drive.PutFile("/c/K.TXT", file);
  FileServices files(drive, "/c");
  files.OpenFile(FileMode::kInput, 2, ByteString("c:\\k.txt"));
  try {
    return {ReadConfiguration(files, 2), {}};
  } catch (const RaisedError& error) {
    EXPECT_EQ(error.number, kInputPastEnd);
    // The index is the file number given to OpenFile. The views made below point into this record,
    // so the shortfall has to be worked out while files is alive.
    const FileFacts::File& read = files.facts().files[2];
    return {std::nullopt,
            ShortfallOf(std::vector<std::string_view>(read.lines.begin(), read.lines.end()),
                        read.end_of_file_mark)};
  }
}

std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The text held in memory and the file read through the file services give one configuration.
TEST(ConfigReaderTest, ATextAndAFileReadAlike) {
  struct Case {
    const char* what;
    std::string file;
    bool readable;
    // Compared just for the cases that are not readable. The number is the count of lines found;
    // the first flag is set where an 0x1A ended the file, the second where the file has line feeds
    // alone.
    ConfigurationShortfall shortfall{};
  } cases[] = {
      {"ten lines", Lines({"ae ", "12x", "i ", "3 ", "o ", "4 ", "u ", "5 ", "n ", "6 "}), true},
      {"a long base line goes on as the next line",
       Lines({std::string(300, 'a') + " ", "1", "i ", "3 ", "o ", "4 ", "u ", "5 ", "n "}), true},
      {"a short result line",
       Lines({"aeiou ", "12", "i ", "3 ", "o ", "4 ", "u ", "5 ", "n ", "6 "}), true},
      {"0x1A in the last line",
       Lines({"a ", "1 ", "i ", "3 ", "o ", "4 ", "u ", "5 ", "n "}) + "6\x1A"
                                                                       "7\r",
       true},
      {"0x1A at the start of the last line",
       Lines({"a ", "1 ", "i ", "3 ", "o ", "4 ", "u ", "5 ", "n "}) + "\x1A",
       false,
       {9, true, false, {}}},
      {"0x1A inside the third line",
       Lines({"a ", "1 ", "i\x1A ", "3 ", "o "}),
       false,
       {3, true, false, {}}},
      {"nine lines",
       Lines({"a ", "1 ", "i ", "3 ", "o ", "4 ", "u ", "5 ", "n "}),
       false,
       {9, false, false, {}}},
      {"line feeds alone", "a \n1 \ni \n3 \no \n4 \nu \n5 \nn \n6 \n", false, {1, false, true, {}}},
      {"empty", "", false, {0, false, false, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConfigurationRead parse = ParseConfiguration(c.file);
    ConfigurationRead file_read = ReadThroughFiles(c.file);
    const std::optional<Configuration>& parsed = parse.configuration;
    const std::optional<Configuration>& read = file_read.configuration;
    ASSERT_EQ(parsed.has_value(), c.readable);
    ASSERT_EQ(read.has_value(), c.readable);
    if (!c.readable) {
      EXPECT_EQ(parse.shortfall, c.shortfall);
      EXPECT_EQ(file_read.shortfall, c.shortfall);
      // Neither side holds a configuration here, and the comparisons below would reach into empty
      // optionals.
      continue;
    }
    EXPECT_EQ(parsed->base_lines, read->base_lines);
    EXPECT_EQ(parsed->result_string, read->result_string);
    EXPECT_EQ(parsed->result_counts, read->result_counts);
    EXPECT_EQ(parsed->long_line, read->long_line);
  }
}

// A line the reader cuts at 255 bytes goes on as the next lines it reads: its number and length
// are told from them, as far as they reach.
TEST(ConfigReaderTest, TheFirstLineOverTheLimitIsFoundInTheLinesRead) {
  // Exactly as long as the reader's cut, so a piece of this length counts as unfinished and the
  // next one read belongs to it.
  const std::string cut(255, 'x');
  struct Case {
    const char* what;
    std::vector<std::string_view> read;
    bool file_ended;
    std::optional<LongLine> long_line;
    std::vector<std::string> joined;
  } cases[] = {
      {"none", {"a ", "1"}, false, std::nullopt, {"a ", "1"}},
      {"one of 300 bytes",
       {"a ", cut, "yz", "b "},
       false,
       LongLine{2, 257, true},
       {"a ", cut + "yz", "b "}},
      {"exactly 255: the return ends an empty line",
       {cut, ""},
       false,
       LongLine{1, 255, true},
       {cut}},
      {"the reading stops inside it",
       {"a ", cut, cut},
       false,
       LongLine{2, 510, false},
       {"a ", cut + cut}},
      {"the file ends with it", {"a ", cut}, true, LongLine{2, 255, true}, {"a ", cut}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FirstLongLine(c.read, c.file_ended), c.long_line);
    EXPECT_EQ(JoinCutLines(c.read), c.joined);
  }
  // The first line has 2 + 255 = 257 bytes and is read as 255 and 2; with "1 " that makes three
  // lines found, yet the long line is number 1.
  ConfigurationRead short_file = ParseConfiguration(Lines({"a " + cut, "1 "}));
  ASSERT_FALSE(short_file.configuration);
  EXPECT_EQ(short_file.shortfall.lines_found, 3);
  EXPECT_EQ(short_file.shortfall.long_line, (LongLine{1, 257, true}));
}

}  // namespace
}  // namespace deadkeys
