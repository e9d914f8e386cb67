/*
 * Checks that a composition table can be exported as configuration text and turned back without
 * loss. A test builds a layout image, exports it through Export and, where that succeeds, passes
 * the text to Rewritten, whose image must equal the first or hold the same compositions. Two
 * parameterized suites cover tables that come back rearranged or with an added entry, and tables
 * that are refused with an exact message. Two random tests make the trip in both directions. The
 * configuration has two lines for each of the five dead keys, in their order: the bases, then the
 * results.
 */
#include "kbdtable/table_export.h"

#include <gtest/gtest.h>

#include <random>

#include "kbdtable/rewrite_preview.h"
#include "support/layout_images.h"

namespace deadkeys {
namespace {

using testing::LayoutFile;

ExportResult Export(const std::string& file) {
  return ExportConfiguration(DecodeCompositionTable(file), CodePage::kWindows1252);
}

// What the program writes when run on the file with the configuration.
std::string Rewritten(const std::string& file, const std::string& configuration) {
  CompositionTable table = DecodeCompositionTable(file);
  RewritePreview preview =
      PreviewRewrite(table, configuration, PlannedLayoutForTableStart(table.table_start), true);
  // EXPECT rather than ASSERT, since an ASSERT can only be used in a function that returns void.
  // After a refusal the test is marked as failed with the reason, and the function still returns
  // the image the preview holds.
  EXPECT_TRUE(preview.accepted) << preview.refusal;
  return std::string(preview.new_image.View());
}

// Ten entries of two bytes, dead key then base, with the space entry last in each group. The
// literals are split because a hex escape takes all the hex digits after it: \xB4 followed
// directly by a would be read as the one number 0xB4A.
const std::string kPairs =
    "\xB4"
    "a\xB4"
    "e\xB4 `a` ^ \xA8u\xA8 ~n~ ";
const std::string kResults = "\xE1\xE9\xB4\xE0`^\xFC\xA8\xF1~";
// The first group, \xB4 with a, e and the blank, becomes the lines "ae " and E1 E9 B4. The blank
// that closes the bases is itself the base of the last result, so a dead key with nothing but its
// space entry, such as ^, still takes two lines.
const std::string kConfiguration =
    "ae \r\n\xE1\xE9\xB4\r\na \r\n\xE0`\r\n \r\n^\r\nu \r\n\xFC\xA8\r\nn \r\n\xF1~\r\n";

TEST(TableExportTest, ATableInTheProgramsOrderComesBackExactly) {
  std::string file = LayoutFile(kPairs, kResults);
  ExportResult exported = Export(file);
  ASSERT_TRUE(exported.exported) << exported.refusal;
  EXPECT_EQ(exported.configuration, kConfiguration);
  EXPECT_TRUE(exported.differences.empty());
  EXPECT_EQ(Rewritten(file, exported.configuration), file);
}

TEST(TableExportTest, ALineFeedEndingAResultLineGetsAByteAfterIt) {
  // Without one the line feed would keep the carriage return from ending the line.
  std::string file = LayoutFile(
      "\xB4"
      "a\xB4 ` ^ \xA8 ~ ",
      "\xE1\n`^\xA8~");
  ExportResult exported = Export(file);
  ASSERT_TRUE(exported.exported) << exported.refusal;
  // Nine bytes: the base a, the blank and a line end, then E1, the line feed, the added blank and
  // a line end. The added byte has no base above it, so it makes no entry and the rewritten image
  // stays equal.
  EXPECT_EQ(exported.configuration.substr(0, 9), "a \r\n\xE1\n \r\n");
  EXPECT_EQ(Rewritten(file, exported.configuration), file);
}

struct Rebuild {
  // Becomes part of the test's name, so it must be unique in its suite and hold only letters,
  // digits and underscores.
  const char* name;
  std::string pairs;
  std::string results;
  std::string configuration;
  std::vector<std::string> differences;
};

class TableExportDifferencesTest : public ::testing::TestWithParam<Rebuild> {};

TEST_P(TableExportDifferencesTest, ExportsTheSameCompositionsAndListsWhatDiffers) {
  std::string file = LayoutFile(GetParam().pairs, GetParam().results);
  ExportResult exported = Export(file);
  ASSERT_TRUE(exported.exported) << exported.refusal;
  EXPECT_EQ(exported.configuration, GetParam().configuration);
  EXPECT_EQ(exported.differences, GetParam().differences);

  // The rewrite gives what the differences say: the same compositions, in the program's order.
  CompositionTable old_table = DecodeCompositionTable(file);
  CompositionTable new_table = DecodeCompositionTable(Rewritten(file, exported.configuration));
  std::vector<std::string> changes =
      DescribeCompositionChanges(old_table, new_table, CodePage::kWindows1252);
  // An added space entry is the one change allowed. Entries that merely moved must not be reported
  // as removed or altered, so the list may also be empty.
  for (const std::string& change : changes) EXPECT_EQ(change.substr(0, 6), "added:") << change;
}

// In GroupsOutOfOrder the ` entry stands before two entries of \xB4; the configuration puts the
// \xB4 group first, so entry 1 becomes entry 3. NoSpaceEntry grows by two pair bytes and one
// result byte, which takes the size field from 421 to 424.
INSTANTIATE_TEST_SUITE_P(
    Tables, TableExportDifferencesTest,
    ::testing::Values(
        Rebuild{"GroupsOutOfOrder",
                "` \xB4"
                "a\xB4 ^ \xA8 ~ ",
                "`\xE1\xB4^\xA8~",
                "a \r\n\xE1\xB4\r\n \r\n`\r\n \r\n^\r\n \r\n\xA8\r\n \r\n~\r\n",
                {"entry 1 (` <20>) becomes entry 3: the program writes each dead key's entries "
                 "together, in the dead keys' order"}},
        Rebuild{"SpaceEntryFirst",
                "\xB4 \xB4"
                "a` ^ \xA8 ~ ",
                "\xB4\xE1`^\xA8~",
                "a \r\n\xE1\xB4\r\n \r\n`\r\n \r\n^\r\n \r\n\xA8\r\n \r\n~\r\n",
                {"entry 1 (\xC2\xB4 <20>) becomes entry 2: a dead key's space entry comes last"}},
        Rebuild{"NoSpaceEntry",
                "\xB4"
                "a` ^ \xA8 ~ ",
                "\xE1`^\xA8~",
                "a \r\n\xE1\xB4\r\n \r\n`\r\n \r\n^\r\n \r\n\xA8\r\n \r\n~\r\n",
                {"entry 2 (\xC2\xB4 <20>) is added: dead key 1 has no space entry, so it gets one "
                 "giving \xC2\xB4 itself",
                 "the count goes from 5 to 6",
                 "the size field goes from 421 to 424, as the program writes it for the Spanish "
                 "layout"}}),
    [](const ::testing::TestParamInfo<Rebuild>& info) { return info.param.name; });

struct Refused {
  const char* name;
  std::string file;
  std::string refusal;
};

class TableExportRefusalTest : public ::testing::TestWithParam<Refused> {};

TEST_P(TableExportRefusalTest, NamesTheFirstEntryNoConfigurationCanGive) {
  ExportResult exported = Export(GetParam().file);
  EXPECT_FALSE(exported.exported);
  EXPECT_EQ(exported.configuration, "");
  EXPECT_EQ(exported.refusal, GetParam().refusal);
}

// Shared ending of the refusals caused by a single entry. The last three cases expect messages
// without it.
const std::string kNoWay = "; no configuration can give this table";

// Entry numbers count pairs from 1: SecondBlank holds \xB4, ` and \xB4 again, each with a blank,
// so entry 3 is named. Strings with a zero byte are built with an explicit length, because
// construction from a plain literal would stop at the zero.
INSTANTIATE_TEST_SUITE_P(
    Tables, TableExportRefusalTest,
    ::testing::Values(
        Refused{"ForeignDeadKey",
                LayoutFile("\xB4 ` ^ \xA8 ~ \x9F"
                           "a",
                           "\xB4`^\xA8~\xE1"),
                "entry 6 (\xC5\xB8 a): its dead key 0x9F is not one of the five" + kNoWay},
        Refused{"SecondBlank", LayoutFile("\xB4 ` \xB4 ^ \xA8 ~ ", "\xB4`x^\xA8~"),
                "entry 3 (\xC2\xB4 <20>): a second blank base for dead key 1, where a "
                "configuration gives each dead key one" +
                    kNoWay},
        Refused{"ZeroResultInTheLastTenBytes",
                LayoutFile("\xB4 ` ^ \xA8 ~ ", std::string("\xB4`^\xA8\0", 5)),
                "entry 5 (~ <20>): its result is a zero byte" + kNoWay},
        Refused{
            "EndOfFileByte",
            LayoutFile("\xB4"
                       "a\xB4\x1A\xB4 ` ^ \xA8 ~ ",
                       "\xE1\xE1\xB4`^\xA8~"),
            "entry 2 (\xC2\xB4 <1A>): its base character 0x1A would end the configuration file" +
                kNoWay},
        Refused{"CarriageReturnResult",
                LayoutFile("\xB4"
                           "a\xB4 ` ^ \xA8 ~ ",
                           "\xE1\r`^\xA8~"),
                "entry 2 (\xC2\xB4 <20>): its result is a carriage return, which would end its "
                "line" +
                    kNoWay},
        Refused{"LineFeedStartingALine", LayoutFile("\xB4 `\n` ^ \xA8 ~ ", "\xB4\xE0`^\xA8~"),
                "entry 2 (` <0A>): its base character is a line feed at the start of a line, "
                "which the reader skips" +
                    kNoWay},
        Refused{"CountDisagrees", LayoutFile("\xB4 ` ^ \xA8 ~ ~n", "\xB4`^\xA8~"),
                "the count (5) disagrees with the pairs the table holds (6)"},
        // deadkeys would take the configuration but refuses to rewrite this layout at all.
        Refused{"SizeFieldOverDeadKeys",
                testing::LayoutPrefix(testing::kUsualDeadKeys, 19) + std::string("\x05\0", 2) +
                    "\xB4 ` ^ \xA8 ~ \xB4`^\xA8~",
                "deadkeys refuses the rewrite: the table starts so early that the new size field "
                "would overwrite a dead key"},
        Refused{"NoTable", "DS" + std::string(30, 'x'),
                "no zero byte marks a composition table far enough into the file: it would start "
                "at position 1, too early for the dead keys and the size field before it (11 at "
                "the earliest)"}),
    [](const ::testing::TestParamInfo<Refused>& info) { return info.param.name; });

// LineFeedStartingALine has the same base refused at the start of a later line. Here it is the
// very first byte of the configuration, and it survives the trip.
TEST(TableExportTest, ALineFeedStartingTheFirstLineIsCarried) {
  std::string file = LayoutFile("\xB4\n\xB4 ` ^ \xA8 ~ ", "\xE1\xB4`^\xA8~");
  ExportResult exported = Export(file);
  ASSERT_TRUE(exported.exported) << exported.refusal;
  EXPECT_EQ(Rewritten(file, exported.configuration), file);
}

TEST(TableExportTest, AGroupTooLongForOneLineIsRefused) {
  // All five dead keys the same byte: the first group takes every entry, 254 bases and the
  // space entry, one line of 255 bytes.
  std::string pairs, results;
  for (int i = 0; i < 254; ++i) {
    pairs += "\xB4";
    // Bases run from 0x21 to 0x7A and then start again, so no blank, line end or 0x1A is among
    // them and the length alone causes the refusal.
    pairs += static_cast<char>(0x21 + i % 90);
    results += 'r';
  }
  pairs += "\xB4 ";
  results += "\xB4";
  ExportResult exported = Export(LayoutFile(pairs, results, "\xB4\xB4\xB4\xB4\xB4"));
  EXPECT_EQ(exported.refusal,
            "entry 255 (\xC2\xB4 <20>): its line would hold 255 bytes or more, more than the "
            "reader keeps" +
                kNoWay);
}

// Tables as the program writes them, of random bytes: those the line rules can carry come back
// byte for byte; the others are refused naming a byte the rules cannot carry.
TEST(TableExportTest, RandomTablesComeBackByteForByteOrAreRefusedForTheLineRules) {
  std::mt19937 random(20240501);
  // any_byte starts at 1 because a zero result is refused for a reason the test does not accept
  // below. Groups of at most 13 entries stay far from the line length limit. rare gives 0 once in
  // 41 draws on average.
  std::uniform_int_distribution<int> group_size(0, 12), any_byte(1, 255), rare(0, 40);
  int exported_count = 0;
  for (int round = 0; round < 400; ++round) {
    std::string pairs, results;
    for (char dead_key : testing::kUsualDeadKeys) {
      int bases = group_size(random);
      for (int i = 0; i <= bases; ++i) {
        // Mostly letters; now and then any byte, line ends and 0x1A included.
        int base = i == bases          ? ' '
                   : rare(random) == 0 ? any_byte(random)
                                       : 'a' + rare(random) % 26;
        // A random blank before the last turn would be a second blank base for this dead key,
        // which is not one of the line rules accepted below.
        if (base == ' ' && i != bases) base = 'b';
        pairs += dead_key;
        pairs += static_cast<char>(base);
        results += static_cast<char>(rare(random) == 0 ? any_byte(random) : 0xC0 + rare(random));
      }
    }
    std::string file = LayoutFile(pairs, results, testing::kUsualDeadKeys, round % 2 ? 436 : 435);
    ExportResult exported = Export(file);
    if (exported.exported) {
      ++exported_count;
      EXPECT_TRUE(exported.differences.empty());
      EXPECT_EQ(Rewritten(file, exported.configuration), file) << "round " << round;
    } else {
      bool line_rule = exported.refusal.find("0x1A") != std::string::npos ||
                       exported.refusal.find("carriage return") != std::string::npos ||
                       exported.refusal.find("line feed") != std::string::npos;
      EXPECT_TRUE(line_rule) << exported.refusal;
    }
  }
  // Without this floor the test would also pass if every table were refused.
  EXPECT_GT(exported_count, 200);
}

// Configurations the program accepts, of random bytes and with comments after the blanks:
// rewriting a layout with one and exporting the result gives it back, comments aside.
TEST(TableExportTest, RandomConfigurationsComeBackThroughARewrite) {
  std::mt19937 random(7);
  // Bytes from 0x21 up leave out the blank, the line ends and 0x1A, so no base or result can break
  // its line. The longest base line has 40 bases, a blank and 8 comment bytes, 49 in all.
  std::uniform_int_distribution<int> group_size(0, 40), byte(0x21, 0xFF), comment_length(0, 8);
  std::string layout = LayoutFile("\xB4 ` ^ \xA8 ~ ", "\xB4`^\xA8~");
  for (int round = 0; round < 200; ++round) {
    std::string configuration, expected;
    for (int group = 0; group < 5; ++group) {
      std::string bases, results;
      for (int i = group_size(random); i > 0; --i) bases += static_cast<char>(byte(random));
      // One result more than there are bases, since the blank takes the last one.
      for (std::size_t i = 0; i <= bases.size(); ++i) results += static_cast<char>(byte(random));
      std::string comment(static_cast<std::size_t>(comment_length(random)), 'c');
      configuration += bases + " " + comment + "\r\n" + results + "\r\n";
      expected += bases + " \r\n" + results + "\r\n";
    }
    ExportResult exported = Export(Rewritten(layout, configuration));
    ASSERT_TRUE(exported.exported) << exported.refusal;
    EXPECT_EQ(exported.configuration, expected) << "round " << round;
    EXPECT_TRUE(exported.differences.empty());
  }
}

}  // namespace
}  // namespace deadkeys
