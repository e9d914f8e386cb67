#include "kbdtable/composition_table.h"

#include <gtest/gtest.h>

#include "support/layout_images.h"

namespace deadkeys {
namespace {

using testing::LayoutFile;

// Four entries of acute and a space entry per other dead key: 8 entries, 24 table bytes.
const std::string kPairs =
    "\xB4"
    "a\xB4"
    "e\xB4"
    "A\xB4 ` ^ \xA8 ~ ";
const std::string kResults = "\xE1\xE9\xC1\xB4`^\xA8~";

std::vector<TableProblemKind> Kinds(const CompositionTable& table) {
  std::vector<TableProblemKind> kinds;
  for (const TableProblem& problem : table.problems) kinds.push_back(problem.kind);
  return kinds;
}

TEST(CompositionTableTest, DecodesAWellFormedTable) {
  std::string file = LayoutFile(kPairs, kResults);
  CompositionTable table = DecodeCompositionTable(file);

  EXPECT_TRUE(table.problems.empty());
  EXPECT_EQ(table.file_size, 434 + 24);
  EXPECT_EQ(table.table_start, 435);
  EXPECT_EQ(table.entry_count, 8);
  EXPECT_EQ(table.size_field, 434 + 24 - 28);
  EXPECT_EQ(table.dead_keys, ByteString(testing::kUsualDeadKeys));
  ASSERT_EQ(table.entries.size(), 8u);
  EXPECT_EQ(table.entries[1].number, 2);
  EXPECT_EQ(table.entries[1].dead_key, 0xB4);
  EXPECT_EQ(table.entries[1].base, 'e');
  EXPECT_EQ(table.entries[1].result, 0xE9);
  EXPECT_EQ(table.entries[7].base, ' ');
  EXPECT_EQ(table.entries[7].result, '~');
  EXPECT_EQ(table.GroupOf('^'), 3);
  EXPECT_EQ(table.GroupOf('x'), 0);
}

TEST(CompositionTableTest, FindsTheTableWhereverItsMarkerIs) {
  CompositionTable table =
      DecodeCompositionTable(LayoutFile(kPairs, kResults, testing::kUsualDeadKeys, 436));
  EXPECT_EQ(table.table_start, 436);
  EXPECT_EQ(table.entries.size(), 8u);
  EXPECT_TRUE(table.problems.empty());
}

TEST(CompositionTableTest, EntriesBeyondTheCountHaveNoResult) {
  // Nine pairs and eight results, as a rewrite from a base line without its blank leaves it.
  CompositionTable table = DecodeCompositionTable(LayoutFile(kPairs + "~n", kResults));
  ASSERT_EQ(table.entries.size(), 9u);
  EXPECT_EQ(table.entries[7].result, '~');
  EXPECT_EQ(table.entries[8].result, std::nullopt);
  EXPECT_EQ(Kinds(table),
            (std::vector{TableProblemKind::kCountDisagrees, TableProblemKind::kUncovered}));
  EXPECT_EQ(table.problems[0].value, 9);
  EXPECT_EQ(table.problems[1].entry, 9);
}

TEST(CompositionTableTest, ACountAboveThePairsIsReported) {
  CompositionTable table = DecodeCompositionTable(LayoutFile(kPairs, kResults + "\xF1\xF1"));
  EXPECT_EQ(table.entry_count, 10);
  EXPECT_EQ(table.entries.size(), 8u);
  EXPECT_EQ(Kinds(table), (std::vector{TableProblemKind::kCountDisagrees}));
  EXPECT_EQ(table.problems[0].value, 8);
  // The results are the file's last bytes, whatever the pairs are.
  EXPECT_EQ(table.entries[0].result, 0xE1);
}

TEST(CompositionTableTest, AnOddByteBeforeTheResultsIsStray) {
  CompositionTable table = DecodeCompositionTable(LayoutFile(kPairs + "\x7F", kResults));
  EXPECT_EQ(table.entries.size(), 8u);
  EXPECT_EQ(Kinds(table), (std::vector{TableProblemKind::kStrayByte}));
  EXPECT_EQ(table.problems[0].value, 0x7F);
}

TEST(CompositionTableTest, ATableCutShortHasNoEntries) {
  CompositionTable table =
      DecodeCompositionTable(LayoutFile(kPairs, kResults, testing::kUsualDeadKeys, 435, 200));
  EXPECT_TRUE(table.entries.empty());
  EXPECT_EQ(Kinds(table), (std::vector{TableProblemKind::kCutShort}));
}

TEST(CompositionTableTest, APairOfAnotherDeadKeyIsReported) {
  std::string pairs = kPairs;
  pairs[4] = '\x9F';
  CompositionTable table = DecodeCompositionTable(LayoutFile(pairs, kResults));
  EXPECT_EQ(Kinds(table), (std::vector{TableProblemKind::kForeignDeadKey}));
  EXPECT_EQ(table.problems[0].entry, 3);
}

// Each dead key's results are what a result line gave; read as UTF-8 there, they are reported.
TEST(CompositionTableTest, ResultsThatReadAsUtf8AreReportedWhereTheyStart) {
  // C3 A8 ('è' in UTF-8) as the acute key's A and space entries.
  CompositionTable table = DecodeCompositionTable(LayoutFile(kPairs, "\xE1\xE9\xC3\xA8`^\xA8~"));
  EXPECT_EQ(Kinds(table), (std::vector{TableProblemKind::kUtf8Results}));
  EXPECT_EQ(table.problems[0].entry, 3);
  EXPECT_EQ(table.problems[0].value, 2);
  // Bytes of two dead keys' results come from two lines; a lead byte as the last result starts
  // no sequence.
  EXPECT_TRUE(
      DecodeCompositionTable(LayoutFile(kPairs, "\xE1\xE9\xC1\xC3\xA8^\xA8~")).problems.empty());
  EXPECT_TRUE(
      DecodeCompositionTable(LayoutFile(kPairs, "\xE1\xE9\xC1\xB4`^\xA8\xC3")).problems.empty());
}

TEST(CompositionTableTest, AFileWithoutSignatureIsStillDecoded) {
  std::string file = LayoutFile(kPairs, kResults);
  file[0] = 'M';
  CompositionTable table = DecodeCompositionTable(file);
  EXPECT_EQ(Kinds(table), (std::vector{TableProblemKind::kNoSignature}));
  EXPECT_EQ(table.entries.size(), 8u);
}

TEST(CompositionTableTest, FilesWithoutATableOrTooLargeAreNotDecoded) {
  std::string no_marker = "DS" + std::string(40, 'x');
  EXPECT_EQ(Kinds(DecodeCompositionTable(no_marker)), (std::vector{TableProblemKind::kNoTable}));
  EXPECT_EQ(Kinds(DecodeCompositionTable("")),
            (std::vector{TableProblemKind::kNoSignature, TableProblemKind::kNoTable}));

  std::string too_large = LayoutFile(kPairs, kResults) + std::string(32767, 'x');
  CompositionTable table = DecodeCompositionTable(too_large);
  EXPECT_EQ(Kinds(table), (std::vector{TableProblemKind::kTooLarge}));
  EXPECT_FALSE(table.Readable());
}

}  // namespace
}  // namespace deadkeys
