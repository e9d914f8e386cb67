/*
 * Compares the text that ShowTable gives for a decoded table with the exact wording expected. The
 * first test fixes a whole report, from the facts through one block for each dead key to the list
 * of problems. The others look for single passages about the code page, repeated dead keys and
 * repeated bases, or check the short report for a file without a table.
 */
#include "kbdtable/table_show.h"

#include <gtest/gtest.h>

#include "support/layout_images.h"

namespace deadkeys {
namespace {

using testing::LayoutFile;

TEST(TableShowTest, ShowsFactsBlocksAndProblems) {
  // Acute gives an undefined byte for 'x'; a pair of dead key 0x9F; one pair beyond the count.
  std::string pairs =
      "\xB4"
      "a\xB4x\xB4 ` ^ \x9F"
      "a\xA8 ~ ~n";
  // Eight results for nine pairs, so the count is 8 and the last pair, ~ n, is left without a
  // result. The 0x9F pair is entry 6, between the groups of ^ and \xA8, to show that it gets a
  // block after the five dead keys wherever it stands.
  std::string results = "\xE1\x81\xB4`^!\xA8~";
  std::string file = LayoutFile(pairs, results);

  // The size follows from the parts: 434 bytes before the pairs, 18 for nine pairs and 8 for the
  // results make 460, and 460 - 28 gives the size field 432. Column spacing is part of the
  // comparison.
  EXPECT_EQ(ShowTable(DecodeCompositionTable(file), "KBDSP.KBD", CodePage::kWindows1252),
            "File:        KBDSP.KBD\n"
            "Size:        460 bytes\n"
            "Table start: position 435 (offset 434), as in the Spanish layout\n"
            "Entry count: 8\n"
            "Size field:  432 (file size - 28)\n"
            "Dead keys:   ´ ` ^ ¨ ~ (B4 60 5E A8 7E)\n"
            "Code page:   Windows-1252\n"
            "\n"
            "Each entry is a base character and the character it gives; <XX> is a byte in hex\n"
            "(<20> is the space bar).\n"
            "\n"
            "Dead key 1: ´ (0xB4), 3 entries\n"
            "  a á     x <81>  <20> ´\n"
            "\n"
            "Dead key 2: ` (0x60), 1 entry\n"
            "  <20> `\n"
            "\n"
            "Dead key 3: ^ (0x5E), 1 entry\n"
            "  <20> ^\n"
            "\n"
            "Dead key 4: ¨ (0xA8), 1 entry\n"
            "  <20> ¨\n"
            "\n"
            "Dead key 5: ~ (0x7E), 2 entries\n"
            "  <20> ~    n <none>\n"
            "\n"
            "Byte Ÿ (0x9F), not one of the dead keys, 1 entry\n"
            "  a !\n"
            "\n"
            "Problems:\n"
            "  the count (8) disagrees with the pairs the table holds (9)\n"
            // E1 81 B4 is a UTF-8 sequence, as check would say of the line that gave it.
            "  entries 1 to 3 (´ a, ´ x, ´ <20>): their results look like UTF-8 read as single "
            "bytes ('\xE1\x81\xB4' as E1 81 B4), as a configuration saved as UTF-8 gives them; "
            "write the table again from the configuration saved as Windows-1252, or give apply "
            "--encoding utf-8 to write a UTF-8 one\n"
            "  entry 6 (Ÿ a): its dead key 0x9F is not one of the five\n"
            "  entry 9 (~ n): not covered by the count (8); it has no result and the keyboard "
            "never reads it\n");
}

TEST(TableShowTest, ShowsThroughTheChosenCodePage) {
  // In code page 850 the acute is 0xEF, the diaeresis 0xF9 and á 0xA0. Windows-1252 reads 0xEF as
  // ï, so a report made through the wrong page would fail here.
  std::string file = LayoutFile(
      "\xEF"
      "a\xEF \x60 ^ \xF9 ~ ",
      "\xA0\xEF`^\xF9~", "\xEF`^\xF9~");
  std::string shown = ShowTable(DecodeCompositionTable(file), "K", CodePage::kDos850);
  EXPECT_NE(shown.find("Dead keys:   ´ ` ^ ¨ ~ (EF 60 5E F9 7E)\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Dead key 1: ´ (0xEF), 2 entries\n  a á     <20> ´\n"), std::string::npos)
      << shown;
}

TEST(TableShowTest, ARepeatedDeadKeyGetsNoBlockOfItsOwn) {
  std::string file = LayoutFile(
      "\xB4"
      "a\xB4 ` ^ \xB4 ~ ",
      "\xE1\xB4`^\xB4~", "\xB4`^\xB4~");
  std::string shown = ShowTable(DecodeCompositionTable(file), "K", CodePage::kWindows1252);
  // Entries 1, 2 and 5 all begin with 0xB4 and are gathered under the first dead key with that
  // byte; dead key 4 only refers back to it.
  EXPECT_NE(shown.find("Dead key 1: ´ (0xB4), 3 entries\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Dead key 4: ´ (0xB4), the same byte as dead key 1\n"), std::string::npos)
      << shown;
}

TEST(TableShowTest, ABaseRepeatedWithinAGroupIsAProblem) {
  // Acute 'a' twice: the keyboard finds entry 1, so entry 2 is never typed.
  std::string file = LayoutFile(
      "\xB4"
      "a\xB4"
      "a\xB4 ` ^ \xA8 ~ ",
      "\xE1\xC1\xB4`^\xA8~");
  std::string shown = ShowTable(DecodeCompositionTable(file), "K", CodePage::kWindows1252);
  // The search text begins with the heading, so this must be the first problem listed.
  EXPECT_NE(shown.find("Problems:\n"
                       "  entry 2 (´ a): base character a repeats entry 1 of dead key 1; only "
                       "the first can ever be typed\n"),
            std::string::npos)
      << shown;
}

TEST(TableShowTest, AFileWithoutATableShowsItsSizeAndWhy) {
  // "DS" and 20 letters make 22 bytes with no zero byte among them. The report then leaves out the
  // table's facts and its blocks and goes straight to the reason.
  EXPECT_EQ(
      ShowTable(DecodeCompositionTable("DS" + std::string(20, 'x')), "K", CodePage::kWindows1252),
      "File:        K\n"
      "Size:        22 bytes\n"
      "\n"
      "Problems:\n"
      "  no zero byte marks a composition table far enough into the file: it would start at "
      "position 1, too early for the dead keys and the size field before it (11 at the "
      "earliest)\n");
}

}  // namespace
}  // namespace deadkeys
