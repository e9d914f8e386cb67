/*
 * Runs configuration texts held in memory through CheckConfigurationFile, in two table-driven
 * suites. The first compares the complete list of formatted messages, so wording, line numbers and
 * order are all fixed by it. The second asks FirstError which line, if any, makes the file
 * unacceptable, and so separates errors from warnings. Most texts start from one good
 * configuration of ten lines with a single line replaced, which ties the expected messages to that
 * one change.
 */
#include "kbdtable/config_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace deadkeys {
namespace {

// Ends each line with CR LF, the last one too; a text that needs other line ends is written out by
// hand.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Five pairs, a base line and then its result line. Results match bases by position, and the blank
// that ends the bases has a result as well: "ae " has its blank at position 3, so its result line
// needs three bytes. The pairs hold 3, 2, 2, 2 and 2 entries, 11 in all.
const std::vector<std::string> kGoodLines = {"ae ",   "\xE1\xE9\xB4", "a ",       "\xE0`", "a ",
                                             "\xE2^", "a ",           "\xE4\xA8", "n ",    "\xF1~"};

// Counts lines from one, as the messages do, so the number given here is the one to expect after
// "f.txt:". It must be from 1 to 10, as nothing checks it.
std::string GoodWith(int line, const std::string& replacement) {
  std::vector<std::string> lines = kGoodLines;
  lines[line - 1] = replacement;
  return Lines(lines);
}

// Bytes that read as neither UTF-8 nor anything the line rules treat specially.
std::string DistinctBases(int count) {
  std::string bases;
  // Starts just above the blank, 0x20, because a blank among the bases would end them early. The
  // ranges used hold 94 and 96 bytes, so a count above 190 would run past 0xFF and wrap round to
  // zero bytes and repeats.
  for (int byte = 0x21; static_cast<int>(bases.size()) < count; ++byte) {
    // Jumps over 0x7F to 0x9F. With 127 bases the first 94 are 0x21 to 0x7E and the other 33 are
    // 0xA0 to 0xC0.
    if (byte == 0x7F) byte = 0xA0;
    bases += static_cast<char>(byte);
  }
  return bases;
}

std::string TooManyEntries() {
  std::vector<std::string> lines = kGoodLines;
  lines[0] = DistinctBases(127) + " ";
  lines[1] = DistinctBases(128);
  lines[2] = DistinctBases(127) + " ";
  lines[3] = DistinctBases(128);
  return Lines(lines);
}

struct BadConfiguration {
  // Becomes part of the test's name, so it must be unique in the table and made of letters, digits
  // and underscores.
  const char* name;
  std::string text;
  // In the order reported. An empty list is a text that must pass without any remark, so good
  // configurations belong in this table too.
  std::vector<std::string> messages;
};

class CheckTest : public ::testing::TestWithParam<BadConfiguration> {};

// Compares the lists whole: a message too many, one missing or two swapped fails the case just as
// a wrong word does. A change to the wording of a message therefore has to be made in the table as
// well.
TEST_P(CheckTest, ReportsEachProblemOnItsLine) {
  std::vector<std::string> messages;
  for (const CheckMessage& message :
       CheckConfigurationFile(GetParam().text, CodePage::kWindows1252)) {
    // Adds an empty string to the list and has the message written into it; "f.txt" is just the
    // name to print, and no such file is opened.
    AppendCheckMessage(messages.emplace_back(), "f.txt", message);
  }
  EXPECT_EQ(messages, GetParam().messages);
}

// The advice that ends each UTF-8 message, kept once because several cases expect it.
const std::string kSaveAs1252 =
    "save the file as Windows-1252 (ANSI), the layout's 8-bit code page, not as UTF-8";
// The explanation shared by the cases whose text has too few lines, from none at all up to nine.
const std::string kNeedsTen =
    "it needs ten, a base line and a result line for each of the five dead keys";

INSTANTIATE_TEST_SUITE_P(
    Configurations, CheckTest,
    ::testing::Values(
        BadConfiguration{"Good", Lines(kGoodLines), {}},
        BadConfiguration{"CommentAfterTheBlankAndLongerResults",
                         GoodWith(1, "ae acute, a comment") + "more lines are never read\r\n",
                         {}},
        BadConfiguration{"Empty", "", {"f.txt:1: the file holds no lines; " + kNeedsTen}},
        BadConfiguration{"NineLines",
                         Lines({kGoodLines.begin(), kGoodLines.end() - 1}),
                         {"f.txt:9: the file ends after line 9; " + kNeedsTen}},
        BadConfiguration{"LineFeedsAlone",
                         "ae \n\xE1\xE9\xB4\na \n\xE0`\na \n\xE2^\na \n\xE4\xA8\nn \n\xF1~\n",
                         {"f.txt:1: the file ends after line 1; " + kNeedsTen,
                          "f.txt:1: line feed at position 4: a line feed without a carriage "
                          "return does not end a line; lines must end with CR LF"}},
        BadConfiguration{"BaseLineWithoutBlank",
                         GoodWith(3, "a"),
                         {"f.txt:3: the base line for dead key 2 has no blank; its base "
                          "characters must end with one (the blank stands for the space bar)"}},
        BadConfiguration{"ShortResultLine",
                         GoodWith(2, "\xE1"),
                         {"f.txt:2: the result line for dead key 1 has 1 byte; the blank of its "
                          "base line is at position 3, so it needs 3"}},
        BadConfiguration{"RepeatedBase",
                         GoodWith(1, "aea "),
                         {"f.txt:1: base character 'a' (0x61) at position 3 repeats position 1; "
                          "only the first can ever be typed",
                          "f.txt:2: the result line for dead key 1 has 3 bytes; the blank of its "
                          "base line is at position 4, so it needs 4"}},
        BadConfiguration{
            "Utf8Results",
            GoodWith(2, "\xC3\xA1\xC3\xA9\xC2\xB4"),
            {"f.txt:2: the line looks like UTF-8 ('á' as C3 A1 at position 1); " + kSaveAs1252,
             "f.txt:2: the result line for dead key 1 has 6 bytes; the blank of its "
             "base line is at position 3, so the bytes after position 3 are "
             "ignored"}},
        // One letter typed in UTF-8 among Windows-1252 ones; Ý´ (DD B4) is no such letter.
        BadConfiguration{
            "OneUtf8LetterAmongWindows1252",
            GoodWith(2, "\xC3\xA1\xE9\xB4"),
            {"f.txt:2: the line looks like UTF-8 ('á' as C3 A1 at position 1); " + kSaveAs1252,
             "f.txt:2: the result line for dead key 1 has 4 bytes; the blank of its "
             "base line is at position 3, so the bytes after position 3 are "
             "ignored"}},
        BadConfiguration{
            "Windows1252ThatReadsAsUtf8InPlaces",
            "eaY \r\n\xE9\xE1\xDD\xB4\r\n" + Lines({kGoodLines.begin() + 2, kGoodLines.end()}),
            {}},
        BadConfiguration{"ByteOrderMark",
                         GoodWith(1,
                                  "\xEF\xBB\xBF"
                                  "ae "),
                         {"f.txt:1: the line looks like UTF-8 (a byte order mark at position "
                          "1); " +
                              kSaveAs1252,
                          "f.txt:2: the result line for dead key 1 has 3 bytes; the blank of its "
                          "base line is at position 6, so it needs 6"}},
        BadConfiguration{"TooManyEntries",
                         TooManyEntries(),
                         {"f.txt:4: the configuration gives 262 entries; a layout holds at most "
                          "255 (the 256th is on this line)"}},
        BadConfiguration{"ZeroBytes",
                         GoodWith(1, std::string("a\0 ", 3)),
                         {"f.txt:1: zero byte at position 2; it would move the table's marker "
                          "on the next run"}},
        BadConfiguration{"OneMessagePerLineForEachKind",
                         GoodWith(1, std::string("aa\0a\0 ", 6)),
                         {"f.txt:1: base character 'a' (0x61) at position 2 repeats position 1 "
                          "(and 2 more repeats on this line); only the first can ever be typed",
                          "f.txt:1: zero byte at position 3 (and 1 more zero byte on this line); "
                          "it would move the table's marker on the next run",
                          "f.txt:2: the result line for dead key 1 has 3 bytes; the blank of its "
                          "base line is at position 6, so it needs 6"}},
        BadConfiguration{"ALongLineOfBasesGivesOneMessagePerKind",
                         GoodWith(1, std::string(300, 'a')),
                         {"f.txt:1: the line has 300 bytes; a line holds at most 254 (the "
                          "reader cuts it after 255)",
                          "f.txt:1: the base line for dead key 1 has no blank; its base "
                          "characters must end with one (the blank stands for the space bar)",
                          "f.txt:1: base character 'a' (0x61) at position 2 repeats position 1 "
                          "(and 253 more repeats on this line); only the first can ever be "
                          "typed"}},
        BadConfiguration{"ZeroResult",
                         GoodWith(4, std::string("\0`", 2)),
                         {"f.txt:4: zero byte at position 1; it would move the table's marker "
                          "on the next run"}},
        BadConfiguration{
            "ZeroAfterTheUsedBytesIsHarmless", GoodWith(3, std::string("a \0", 3)), {}},
        BadConfiguration{"EndOfFileMarkInsideALine",
                         Lines({"ae ", "\xE1\xE9\xB4"}) + "a\x1A \r\n" + Lines({"\xE0`"}),
                         {"f.txt:3: byte 0x1A at position 2 ends the file; nothing after it is "
                          "read",
                          "f.txt:3: the base line for dead key 2 has no blank; its base "
                          "characters must end with one (the blank stands for the space bar)",
                          "f.txt:3: the file ends after line 3; " + kNeedsTen}},
        BadConfiguration{"EndOfFileMarkStartingALine",
                         Lines({kGoodLines.begin(), kGoodLines.end() - 1}) + "\x1A\xF1~\r\n",
                         {"f.txt:9: the file ends after line 9; " + kNeedsTen,
                          "f.txt:10: byte 0x1A at position 1 ends the file; nothing after it is "
                          "read"}},
        BadConfiguration{"ALinePastWhatIsReadIsTheLastOneRead",
                         Lines({"ae ", "\xE1\xE9\xB4", "a " + std::string(3000, 'x'), "`"}),
                         {"f.txt:3: the line has more than 2550 bytes; a line holds at most 254 "
                          "(the reader cuts it after 255), so deadkeys reads the rest of its ten "
                          "lines from this one and nothing after it"}},
        // One cause, said once: an editor stripped the blank that ends each base line.
        BadConfiguration{
            "NoBaseLineHasItsBlank",
            Lines({"ae", "\xE1\xE9\xB4", "a", "\xE0`", "a", "\xE2^", "a", "\xE4\xA8", "", "\xF1~"}),
            {"f.txt:1: no base line has a blank to end its base characters: an "
             "editor probably stripped the trailing blanks; put one back at the end "
             "of each base line, and keep them by turning off the editor's removal "
             "of trailing whitespace for this file (in .editorconfig: "
             "trim_trailing_whitespace = false)"}},
        BadConfiguration{"LongLine",
                         GoodWith(1, "ae " + std::string(297, 'x')),
                         {"f.txt:1: the line has 300 bytes; a line holds at most 254 (the "
                          "reader cuts it after 255)"}}),
    [](const ::testing::TestParamInfo<BadConfiguration>& info) { return info.param.name; });

// The verdict: what the file is rejected for (the first error's line), and what check only
// warns about, written as it stands.
struct Verdict {
  // Used as the test's name, under the same limits as in the table above.
  const char* name;
  std::string text;
  int rejected_line;  // 0: only warnings
};

class VerdictTest : public ::testing::TestWithParam<Verdict> {};

// Looks at the line of the first error alone and not at any wording, so these cases stay valid
// when a message is rephrased.
TEST_P(VerdictTest, RejectsWhatWouldNotBeWrittenAsTheFileSays) {
  std::vector<CheckMessage> messages =
      CheckConfigurationFile(GetParam().text, CodePage::kWindows1252);
  const CheckMessage* error = FirstError(messages);
  // FirstError gives null when no message is an error; that becomes 0, which no real line has
  // because lines count from one.
  EXPECT_EQ(error ? error->line : 0, GetParam().rejected_line);
  if (GetParam().rejected_line == 0) {
    // Without this, a text that draws no message at all would also pass as one that is only warned
    // about.
    EXPECT_FALSE(messages.empty()) << "it warns";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, VerdictTest,
    ::testing::Values(Verdict{"RepeatedBase",
                              Lines({"aa ", "\xE1\xE0\xB4", "a ", "\xE0`", "a ", "\xE2^", "a ",
                                     "\xE4\xA8", "n ", "\xF1~"}),
                              0},
                      Verdict{"ResultLineTooLong", GoodWith(2, "\xE1\xE9\xB4xyz"), 0},
                      Verdict{"ZeroAfterTheBlankOfALaterGroup", GoodWith(10, std::string("\0~", 2)),
                              0},
                      Verdict{"EndOfFileMarkAfterTheLastResult", GoodWith(10, "\xF1~\x1A"), 0},
                      Verdict{"Utf8", GoodWith(4, "\xC3\xA0`"), 4},
                      Verdict{"LongLine", GoodWith(3, "a " + std::string(260, 'x')), 3},
                      Verdict{"NoBlank", GoodWith(5, "a"), 5},
                      Verdict{"ShortResults", GoodWith(6, "\xE2"), 6},
                      Verdict{"NineLines", Lines({kGoodLines.begin(), kGoodLines.end() - 1}), 9}),
    [](const ::testing::TestParamInfo<Verdict>& info) { return info.param.name; });

}  // namespace
}  // namespace deadkeys
