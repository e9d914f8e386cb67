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
       {9, true}},
      {"0x1A inside the third line", Lines({"a ", "1 ", "i\x1A ", "3 ", "o "}), false, {3, true}},
      {"nine lines", Lines({"a ", "1 ", "i ", "3 ", "o ", "4 ", "u ", "5 ", "n "}), false, {9}},
      {"line feeds alone", "a \n1 \ni \n3 \no \n4 \nu \n5 \nn \n6 \n", false, {1, false, true}},
      {"empty", "", false, {0}},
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
      continue;
    }
    EXPECT_EQ(parsed->base_lines, read->base_lines);
    EXPECT_EQ(parsed->result_string, read->result_string);
    EXPECT_EQ(parsed->result_counts, read->result_counts);
  }
}

}  // namespace
}  // namespace deadkeys
