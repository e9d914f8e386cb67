/*
 * Runs kbdtable's commands from argument list to result: a test puts files on the fixture's
 * drive_, calls Run, and compares the status, out_, err_ and what the drive then holds. Status 0
 * means success, 1 a problem found or a command that failed, and 2 a wrong command line. Run
 * empties out_ and err_ first, so an expectation sees the latest command alone. Uses of a dash and
 * the how-to-type answers are tables of cases, each with one test body. The last test calls
 * RunKbdtable itself, because it needs an output stream that fails.
 */
#include "kbdtable/kbdtable_program.h"

#include <gtest/gtest.h>

#include "kbdtable/utf8_draft.h"
#include "support/kbdtable_fixture.h"
#include "support/layout_images.h"

namespace deadkeys {
namespace {

using testing::LayoutFile;

using KbdtableProgramTest = KbdtableFixture;

TEST_F(KbdtableProgramTest, ExportsToStandardOutputOrThroughAStagingFile) {
  EXPECT_EQ(Run({"export", "/d/KBDSP.KBD"}), 0);
  EXPECT_EQ(out_.str(), kConfiguration);
  EXPECT_EQ(err_.str(), "");

  EXPECT_EQ(Run({"export", "/d/KBDSP.KBD", "-o", "/d/KBDSP.TXT"}), 0);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(drive_.FileBytes("/d/KBDSP.TXT"), kConfiguration);
  EXPECT_EQ(drive_.Names("/d"), (std::vector<std::string>{"KBDSP.KBD", "KBDSP.TXT"}));

  // A device takes the bytes as they are: no staging file can replace it.
  EXPECT_EQ(Run({"export", "/d/KBDSP.KBD", "-o", "/dev/stdout"}), 0);
  // A device gets the bytes directly, and written holds what it received.
  EXPECT_EQ(drive_.written, kConfiguration);
  EXPECT_EQ(err_.str(), "");
}

// Input and output are the same file here, so the refusal must come before the write; replacing
// the file would destroy the very bytes that were read.
TEST_F(KbdtableProgramTest, NeverWritesOverTheLayoutFile) {
  std::string layout = *drive_.FileBytes("/d/KBDSP.KBD");
  EXPECT_EQ(Run({"export", "/d/KBDSP.KBD", "-o", "/d/KBDSP.KBD"}), 1);
  EXPECT_EQ(err_.str(),
            "kbdtable: /d/KBDSP.KBD: is the layout file itself; the export would "
            "overwrite it\n");
  EXPECT_EQ(drive_.FileBytes("/d/KBDSP.KBD"), layout);

  // Nor the draft encode reads, which would be lost.
  drive_.PutFile("/d/DRAFT.TXT", "a \n\xC3\xA1\xC2\xB4\n");
  EXPECT_EQ(Run({"encode", "/d/DRAFT.TXT", "-o", "/d/DRAFT.TXT"}), 1);
  EXPECT_EQ(err_.str(),
            "kbdtable: /d/DRAFT.TXT: is the UTF-8 draft itself; the encoding would "
            "overwrite it\n");
  EXPECT_EQ(drive_.FileBytes("/d/DRAFT.TXT"), "a \n\xC3\xA1\xC2\xB4\n");
}

struct StandardStreamCase {
  const char* name;
  std::vector<std::string> arguments;
  // The word "layout" is not sent as it stands: the test puts the bytes of the fixture's layout
  // file in its place.
  std::string input;  // standard input; none for a run that must not read it
  int status;
  std::string out;
};

class KbdtableStandardStreamTest : public KbdtableFixture,
                                   public ::testing::WithParamInterface<StandardStreamCase> {};

TEST_P(KbdtableStandardStreamTest, ADashIsStandardInputOrOutput) {
  const StandardStreamCase& c = GetParam();
  if (c.input == "layout") {
    drive_.PutFile("/dev/stdin", *drive_.FileBytes("/d/KBDSP.KBD"));
  } else if (!c.input.empty()) {
    // With an empty input /dev/stdin is not created, so a command that reads it fails. That gives
    // the row NoStandardInput its status 1, and it would expose a stray read in
    // ExportToStandardOutput.
    drive_.PutFile("/dev/stdin", c.input);
  }
  // The row ApplysDryRunReadsItsLayout needs this configuration. It is put there before the names
  // are listed, so the later listing must be equal.
  drive_.PutFile("/d/KBDSP.TXT", kConfiguration);
  std::vector<std::string> names_before = drive_.Names("/d");
  EXPECT_EQ(Run(c.arguments), c.status) << err_.str();
  // Only the start is compared. An output shorter than c.out fails, while an empty c.out accepts
  // any output.
  EXPECT_EQ(out_.str().substr(0, c.out.size()), c.out);
  EXPECT_EQ(drive_.Names("/d"), names_before);  // no file named -, no staging file
  EXPECT_FALSE(drive_.HasFile("-"));
}

// A dash tells nothing about the keyboard, so the row that reads its layout from standard input
// gives --keyboard 1, while /d/KBDSP.KBD tells it by its name. In CardBothWays the first dash is
// the value of --output and the second is the layout. Messages use the dash as the file's name, as
// in "-: no problems found".
INSTANTIATE_TEST_SUITE_P(
    Commands, KbdtableStandardStreamTest,
    ::testing::Values(
        StandardStreamCase{"ExportFromStandardInput",
                           {"export", "-"},
                           "layout",
                           0,
                           KbdtableFixture::kConfiguration},
        StandardStreamCase{"ExportToStandardOutput",
                           {"export", "/d/KBDSP.KBD", "-o", "-"},
                           "",
                           0,
                           KbdtableFixture::kConfiguration},
        StandardStreamCase{"ShowFromStandardInput", {"show", "-"}, "layout", 0, "File:        -\n"},
        StandardStreamCase{"CheckFromStandardInput",
                           {"check", "-", "/d/KBDSP.KBD"},
                           KbdtableFixture::kConfiguration,
                           0,
                           "-: no problems found (6 entries)\n"
                           "/d/KBDSP.KBD: the rewrite leaves the table as it is\n"},
        StandardStreamCase{
            "CardBothWays", {"card", "--output", "-", "-"}, "layout", 0, "<!DOCTYPE html>"},
        StandardStreamCase{"EncodeBothWays",
                           {"encode", "-", "-o", "-"},
                           "a \n\xC3\xA1\xC2\xB4\n \n`\n \n^\n \n\xC2\xA8\n \n~\n",
                           0,
                           KbdtableFixture::kConfiguration},
        StandardStreamCase{"ApplyReadsItsConfiguration",
                           {"apply", "--dry-run", "-", "/d/KBDSP.KBD"},
                           KbdtableFixture::kConfiguration,
                           0,
                           "-: no problems found (6 entries)\n"},
        StandardStreamCase{"ApplysDryRunReadsItsLayout",
                           {"apply", "--dry-run", "--keyboard", "1", "/d/KBDSP.TXT", "-"},
                           "layout",
                           0,
                           "/d/KBDSP.TXT: no problems found (6 entries)\n"
                           "-: the rewrite leaves the table as it is\n"},
        StandardStreamCase{"NoStandardInput", {"check", "-"}, "", 1, ""}),
    [](const ::testing::TestParamInfo<StandardStreamCase>& info) { return info.param.name; });

// Both streams are compared whole. A character that can be typed gives status 0 and a report in
// out; otherwise the status is 1 and err tells the reason.
struct HowToTypeCase {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  std::string out;
  std::string err;
};

// The fixture's layout, and one where ç comes two ways, from a third entry shadowed by the
// first and from a pair under no dead key, and ´ has no space entry; drive C holds the
// Spanish layout under names in other letter cases.
class KbdtableHowToTypeTest : public KbdtableFixture,
                              public ::testing::WithParamInterface<HowToTypeCase> {
 protected:
  void SetUp() override {
    // In pairs: B4 63, A8 63, B4 63, 9F FC, 60 20, 5E 20, A8 20, 7E 20, with the results E7 E7 E7
    // FC 60 5E A8 7E. Entry 3 repeats the pair of entry 1, so it adds no third way to type E7.
    // Entry 4 stands under 9F, which is not one of the five dead keys, so FC is in the table and
    // still cannot be typed. There is no pair B4 20, so dead key 1 cannot be typed alone.
    drive_.PutFile("/d/TWO.KBD", LayoutFile("\xB4"
                                            "c\xA8"
                                            "c\xB4"
                                            "c\x9F"
                                            "\xFC` ^ \xA8 ~ ",
                                            "\xE7\xE7\xE7\xFC`^\xA8~"));
    // The program looks for c:\windows\system\kbdsp.kbd and must find this file whatever the case
    // of its letters; the report then prints the path as it is spelled on the drive.
    drive_.PutFile("/c/Windows/System/kbdsp.kbd", *drive_.FileBytes("/d/KBDSP.KBD"));
    drive_.PutFile("/dev/stdin", *drive_.FileBytes("/d/TWO.KBD"));
  }
};

TEST_P(KbdtableHowToTypeTest, NamesEveryWayThatTakesEffectOrWhyThereIsNone) {
  const HowToTypeCase& c = GetParam();
  EXPECT_EQ(Run(c.arguments), c.status);
  EXPECT_EQ(out_.str(), c.out);
  EXPECT_EQ(err_.str(), c.err);
}

// The character comes in UTF-8 and is turned into a byte of the code page, which is then looked
// for among the results: C3 A7 becomes E7 in code page 1252. In 850 the byte A8 is an inverted
// question mark and not a diaeresis, so ThroughAnotherCodePage finds the entry of dead key 4 and
// the report leaves out the accent's name. In the row with two dashes the first is the character
// asked for and the second is standard input.
INSTANTIATE_TEST_SUITE_P(
    Characters, KbdtableHowToTypeTest,
    ::testing::Values(
        HowToTypeCase{"TwoWaysInTableOrder",
                      {"how-to-type", "\xC3\xA7", "/d/TWO.KBD"},
                      0,
                      "/d/TWO.KBD: '\xC3\xA7' (0xE7) is typed 2 ways:\n"
                      "  \xC2\xB4 then c  (dead key 1, acute)\n"
                      "  \xC2\xA8 then c  (dead key 4, diaeresis)\n",
                      ""},
        HowToTypeCase{"TheSpaceBar",
                      {"how-to-type", "`", "/d/KBDSP.KBD"},
                      0,
                      "/d/KBDSP.KBD: '`' (0x60) is typed one way:\n"
                      "  ` then space  (dead key 2, grave)\n",
                      ""},
        HowToTypeCase{"ThroughAnotherCodePage",
                      {"how-to-type", "--codepage", "850", "\xC2\xBF", "/d/KBDSP.KBD"},
                      0,
                      "/d/KBDSP.KBD: '\xC2\xBF' (0xA8) is typed one way:\n"
                      "  \xC2\xBF then space  (dead key 4)\n",
                      ""},
        HowToTypeCase{"NoEntryGivesIt",
                      {"how-to-type", "\xC3\xA9", "/d/KBDSP.KBD"},
                      1,
                      "",
                      "kbdtable: /d/KBDSP.KBD: no entry of the table gives '\xC3\xA9' (0xE9)\n"},
        HowToTypeCase{"APlainLetter",
                      {"how-to-type", "x", "/d/KBDSP.KBD"},
                      1,
                      "",
                      "kbdtable: /d/KBDSP.KBD: no entry of the table gives 'x' (0x78); it is "
                      "ASCII, typed directly on the keyboard without a dead key\n"},
        HowToTypeCase{"ADeadKeyWithoutItsSpaceEntry",
                      {"how-to-type", "\xC2\xB4", "/d/TWO.KBD"},
                      1,
                      "",
                      "kbdtable: /d/TWO.KBD: no entry of the table gives '\xC2\xB4' (0xB4); it "
                      "is dead key 1, acute, which types it alone only with an entry for "
                      "\xC2\xB4 then space that gives it\n"},
        HowToTypeCase{"OnlyFromAPairTheKeyboardNeverReads",
                      {"how-to-type", "\xC3\xBC", "/d/TWO.KBD"},
                      1,
                      "",
                      "kbdtable: /d/TWO.KBD: no entry of the table gives '\xC3\xBC' (0xFC); one "
                      "entry that gives it is never read by the keyboard (kbdtable show lists "
                      "the problems)\n"},
        HowToTypeCase{"OutsideTheCodePage",
                      {"how-to-type", "\xC4\x8D", "/d/KBDSP.KBD"},
                      1,
                      "",
                      "kbdtable: '\xC4\x8D' (U+010D) is not in code page 1252, the code page "
                      "the table is read in, so no byte of the table stands for it (--codepage "
                      "reads it in another)\n"},
        HowToTypeCase{"OnDriveC",
                      {"how-to-type", "--drive-c", "/c", "--keyboard", "1", "\xC3\xA1"},
                      0,
                      "/c/Windows/System/kbdsp.kbd: '\xC3\xA1' (0xE1) is typed one way:\n"
                      "  \xC2\xB4 then a  (dead key 1, acute)\n",
                      ""},
        HowToTypeCase{"NoLayoutOnDriveC",
                      {"how-to-type", "--drive-c", "/c", "--keyboard", "2", "\xC3\xA1"},
                      1,
                      "",
                      "kbdtable: /c/Windows/System/KBDPO.KBD: no such file, so no Portuguese "
                      "layout c:\\windows\\system\\kbdpo.kbd (drive C is the folder /c)\n"},
        HowToTypeCase{"NotTheDriveCFolder",
                      {"how-to-type", "--drive-c", "/d", "--keyboard", "1", "a"},
                      1,
                      "",
                      "kbdtable: /d/WINDOWS: no such folder, so no layout "
                      "c:\\windows\\system\\kbdsp.kbd (drive C is the folder /d); --drive-c "
                      "names the folder that holds WINDOWS/SYSTEM\n"},
        HowToTypeCase{"AHyphenFromALayoutOnStandardInput",
                      {"how-to-type", "-", "-"},
                      1,
                      "",
                      "kbdtable: -: no entry of the table gives '-' (0x2D); it is ASCII, typed "
                      "directly on the keyboard without a dead key\n"}),
    [](const ::testing::TestParamInfo<HowToTypeCase>& info) { return info.param.name; });

// A configuration is ten lines of at most 255 bytes each as the reader cuts them, 2550 in all, so
// even a file without an end must get an answer. The bound of 256 KiB leaves room for reading in
// large blocks. A draft has to be read whole and is stopped by its own limit, so its rows allow
// 1048576 + 262144 = 1310720 bytes.
TEST_F(KbdtableProgramTest, ReadsAConfigurationNoFurtherThanDeadkeysDoes) {
  // Devices that never end: what is read of them must stay within a few of the reads.
  constexpr std::size_t kFewReads = 256 * 1024;
  struct Endless {
    const char* name;
    std::vector<std::string> arguments;
    std::string start;
    char then;
    int status;
    std::string out;
    std::string err = "";
    std::size_t most_read = kFewReads;
  } cases[] = {
      {"zero bytes",
       {"check", DriveWithDevice::kEndless},
       "",
       '\0',
       1,
       "/dev/endless:1: the line has more than 2550 bytes; a line holds at most 254 (the reader "
       "cuts it after 255), so deadkeys reads the rest of its ten lines from this one and "
       "nothing after it\n"},
      {"one line without carriage returns, after two",
       {"check", DriveWithDevice::kEndless},
       "a \r\n\xE1\xB4\r\n",
       'x',
       1,
       "/dev/endless:3: the line has more than 2550 bytes"},
      {"ten lines, then anything",
       {"check", DriveWithDevice::kEndless},
       KbdtableFixture::kConfiguration,
       '\0',
       0,
       "/dev/endless: no problems found (6 entries)\n"},
      {"apply's configuration",
       {"apply", "--dry-run", DriveWithDevice::kEndless, "/d/KBDSP.KBD"},
       "",
       'x',
       1,
       "/dev/endless:1: the line has more than 2550 bytes"},
      // A UTF-8 draft is read whole, up to the most a draft may hold.
      {"check's draft",
       {"check", "--encoding", "utf-8", DriveWithDevice::kEndless},
       "",
       'x',
       1,
       "",
       "kbdtable: /dev/endless: cannot read: a UTF-8 draft holds at most 1048576 bytes, and "
       "this file is longer; is it the right file?\n",
       kMostDraftBytes + kFewReads},
      {"apply's draft",
       {"apply", "--encoding", "utf-8", "--dry-run", DriveWithDevice::kEndless, "/d/KBDSP.KBD"},
       "",
       'x',
       1,
       "",
       "kbdtable: /dev/endless: cannot read: a UTF-8 draft holds at most",
       kMostDraftBytes + kFewReads},
      {"encode's draft",
       {"encode", DriveWithDevice::kEndless, "-o", "/d/OUT.TXT"},
       "",
       'x',
       1,
       "",
       "kbdtable: /dev/endless: cannot read: a UTF-8 draft holds at most",
       kMostDraftBytes + kFewReads},
  };
  for (const Endless& c : cases) {
    drive_.endless_start = c.start;
    drive_.endless_byte = c.then;
    // Set back for each row, so that the count covers this command alone.
    drive_.endless_read = 0;
    EXPECT_EQ(Run(c.arguments), c.status) << c.name << ": " << out_.str();
    EXPECT_EQ(out_.str().substr(0, c.out.size()), c.out) << c.name;
    EXPECT_EQ(err_.str().substr(0, c.err.size()), c.err) << c.name;
    // The right message is not enough, since it could also come after far too much had been read.
    EXPECT_LE(drive_.endless_read, c.most_read) << c.name;
    err_.str("");
  }
}

// The configuration has 32 bytes, so with room for 10 the write fails partway. The staging file is
// then removed, and no KBDSP.TXT with part of the bytes appears.
TEST_F(KbdtableProgramTest, AFailedWriteLeavesNoFile) {
  drive_.SetSpaceLeft(10);
  EXPECT_EQ(Run({"export", "/d/KBDSP.KBD", "-o", "/d/KBDSP.TXT"}), 1);
  EXPECT_EQ(err_.str(), "kbdtable: /d/KBDSP.TXT: cannot write: disk full\n");
  EXPECT_EQ(drive_.Names("/d"), std::vector<std::string>{"KBDSP.KBD"});
}

TEST_F(KbdtableProgramTest, AStagingFileThatCannotBeRemovedIsNamed) {
  drive_.PutFile("/d/KBDSP.TXT", "old");
  drive_.SetAppendOnly(true);  // nothing can be replaced or removed
  EXPECT_EQ(Run({"export", "/d/KBDSP.KBD", "-o", "/d/KBDSP.TXT"}), 1);
  EXPECT_EQ(drive_.FileBytes("/d/KBDSP.TXT"), "old");
  std::vector<std::string> names = drive_.Names("/d");
  // The test cannot know the staging file's name beforehand and takes it from the sorted listing,
  // where it follows KBDSP.KBD and KBDSP.TXT. ASSERT ends the test if it is not there, before
  // names[2] reads past the end.
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(err_.str(),
            "kbdtable: /d/KBDSP.TXT: cannot write: access denied\n"
            "kbdtable: the staging file /d/" +
                names[2] +
                " could not be removed; the file beside it is as it was: remove the "
                "staging file by hand\n");
}

// A link to nothing is never written through (the file would appear wherever it points); a
// loop of links is named as one.
TEST_F(KbdtableProgramTest, ALinkThatLeadsNowhereOrInALoopIsNamed) {
  drive_.PutLink("/d/LINK.TXT", "GONE.TXT");
  drive_.PutLink("/d/LOOP.KBD", "LOOP.LNK");
  drive_.PutLink("/d/LOOP.LNK", "LOOP.KBD");
  // The same dangling link is tried in both directions: as an output it is refused with a message
  // of its own, as an input it counts as a missing file.
  struct Case {
    std::vector<std::string> arguments;
    std::string said;
  } cases[] = {
      {{"export", "/d/KBDSP.KBD", "-o", "/d/LINK.TXT"},
       "kbdtable: /d/LINK.TXT: cannot write: it is a symbolic link to /d/GONE.TXT, which does "
       "not exist; no file is created through a link: point the link at a file, or remove it\n"},
      {{"show", "/d/LINK.TXT"}, "kbdtable: /d/LINK.TXT: cannot read: file not found\n"},
      {{"show", "/d/LOOP.KBD"},
       "kbdtable: /d/LOOP.KBD: cannot read: it is a symbolic link in a loop: following it "
       "never reaches a file\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.arguments), 1);
    EXPECT_EQ(err_.str(), c.said);
  }
  // GONE.TXT is not listed, so nothing was created through the link, and the links themselves are
  // still in place.
  EXPECT_EQ(drive_.Names("/d"),
            (std::vector<std::string>{"KBDSP.KBD", "LINK.TXT", "LOOP.KBD", "LOOP.LNK"}));
}

TEST_F(KbdtableProgramTest, ListsTheDifferencesOfATableRebuiltInAnotherOrder) {
  // Five entries: dead key 1 has a pair for a but none for the space bar. A configuration cannot
  // express that, since a base line must end with its blank, so the export has to add the entry.
  drive_.PutFile("/d/KBDSP.KBD", LayoutFile("\xB4"
                                            "a` ^ \xA8 ~ ",
                                            "\xE1`^\xA8~"));
  EXPECT_EQ(Run({"export", "/d/KBDSP.KBD"}), 0);
  EXPECT_EQ(out_.str(), kConfiguration);
  // The status is still 0, and the differences go to standard error so that they do not mix with
  // the configuration on standard output. An entry takes three bytes, dead key, base and result,
  // which raises the size field from 421 to 424.
  EXPECT_EQ(err_.str(),
            "kbdtable: /d/KBDSP.KBD: the table cannot be rebuilt exactly; the exported "
            "configuration gives the same compositions in the order deadkeys writes them, with "
            "these differences:\n"
            "  entry 2 (\xC2\xB4 <20>) is added: dead key 1 has no space entry, so it gets one "
            "giving \xC2\xB4 itself\n"
            "  the count goes from 5 to 6\n"
            "  the size field goes from 421 to 424, as the program writes it for the Spanish "
            "layout\n");
}

TEST_F(KbdtableProgramTest, ARefusedExportWritesNothing) {
  // The seventh entry stands under 9F. A configuration has two lines for each of the five dead
  // keys and no place for another, so exporting the rest would lose a composition. That is why
  // this table is refused, while one that only lacks a space entry is exported with a note.
  drive_.PutFile("/d/KBDSP.KBD", LayoutFile(kPairs + "\x9F"
                                                     "a",
                                            kResults + "x"));
  EXPECT_EQ(Run({"export", "/d/KBDSP.KBD", "-o", "/d/KBDSP.TXT"}), 1);
  EXPECT_EQ(err_.str(),
            "kbdtable: /d/KBDSP.KBD: cannot export: entry 7 (\xC5\xB8 a): its dead "
            "key 0x9F is not one of the five; no configuration can give this table\n");
  EXPECT_FALSE(drive_.HasFile("/d/KBDSP.TXT"));
}

// Problems are part of what show reports, so they are looked for in out_ and not in err_; the
// status alone tells a script that there are some.
TEST_F(KbdtableProgramTest, ShowSaysByItsStatusWhetherProblemsWereFound) {
  EXPECT_EQ(Run({"show", "/d/KBDSP.KBD"}), 0);
  EXPECT_NE(out_.str().find("No problems found."), std::string::npos);
  drive_.PutFile("/d/BAD.KBD", "MZ" + LayoutFile(kPairs, kResults).substr(2));
  EXPECT_EQ(Run({"show", "/d/BAD.KBD"}), 1);
  EXPECT_NE(out_.str().find("  the file does not start with \"DS\" (44 53): its first two "
                            "bytes are 4D 5A; deadkeys refuses it\n"),
            std::string::npos)
      << out_.str();
}

TEST_F(KbdtableProgramTest, DrawsACardToStandardOutputOrThroughAStagingFile) {
  EXPECT_EQ(Run({"card", "/d/KBDSP.KBD"}), 0);
  EXPECT_TRUE(OutHas("<h1 class=\"title\">/d/KBDSP.KBD</h1>")) << out_.str();
  // The date comes from the fixture's clock, which the test can therefore name.
  EXPECT_TRUE(OutHas("<li>Date: 2026-12-22</li>"));
  EXPECT_TRUE(out_.str().ends_with("</html>\n"));
  EXPECT_EQ(err_.str(), "");

  EXPECT_EQ(Run({"card", "--title", "My keys", "/d/KBDSP.KBD", "-o", "/d/KEYS.HTML"}), 0);
  EXPECT_EQ(out_.str(), "");
  // If the file is missing the page is empty and the next line fails, where dereferencing the
  // empty optional would be undefined. The search for KBDSP would pass on an empty page, so it
  // relies on the title being found first.
  std::string page = drive_.FileBytes("/d/KEYS.HTML").value_or("");
  EXPECT_NE(page.find("<h1 class=\"title\">My keys</h1>"), std::string::npos);
  EXPECT_EQ(page.find("KBDSP"), std::string::npos);  // the title replaces the file name
  EXPECT_EQ(drive_.Names("/d"), (std::vector<std::string>{"KBDSP.KBD", "KEYS.HTML"}));

  std::string layout = *drive_.FileBytes("/d/KBDSP.KBD");
  EXPECT_EQ(Run({"card", "/d/KBDSP.KBD", "-o", "/d/KBDSP.KBD"}), 1);
  EXPECT_EQ(err_.str(),
            "kbdtable: /d/KBDSP.KBD: is the layout file itself; the card would "
            "overwrite it\n");
  EXPECT_EQ(drive_.FileBytes("/d/KBDSP.KBD"), layout);

  drive_.SetSpaceLeft(10);
  EXPECT_EQ(Run({"card", "/d/KBDSP.KBD", "-o", "/d/NEW.HTML"}), 1);
  EXPECT_EQ(err_.str(), "kbdtable: /d/NEW.HTML: cannot write: disk full\n");
  EXPECT_FALSE(drive_.HasFile("/d/NEW.HTML"));
}

TEST_F(KbdtableProgramTest, ACardOfATableWithProblemsIsDrawnAndEndsWithStatusOne) {
  drive_.PutFile("/d/BAD.KBD", "MZ" + LayoutFile(kPairs, kResults).substr(2));
  EXPECT_EQ(Run({"card", "/d/BAD.KBD"}), 1);
  // The problem is listed on the page itself, with its quotes escaped for HTML, and the panels are
  // drawn all the same.
  EXPECT_TRUE(
      OutHas("<li>the file does not start with &quot;DS&quot; (44 53): its first two "
             "bytes are 4D 5A; deadkeys refuses it</li>"))
      << out_.str();
  EXPECT_TRUE(OutHas("<section class=\"panel\">"));
}

TEST_F(KbdtableProgramTest, SourceDateEpochDatesTheCardInsteadOfTheClock) {
  // 86400 seconds are one day, so the card is dated the day after 1970-01-01.
  source_date_epoch_ = "86400";
  EXPECT_EQ(Run({"card", "/d/KBDSP.KBD"}), 0);
  EXPECT_TRUE(OutHas("<li>Date: 1970-01-02</li>"));
  EXPECT_EQ(err_.str(), "");

  // A value that is not a number does not fail the command: the clock's date is used, and a note
  // on standard error quotes the value.
  source_date_epoch_ = "yesterday";
  EXPECT_EQ(Run({"card", "/d/KBDSP.KBD"}), 0);
  EXPECT_TRUE(OutHas("<li>Date: 2026-12-22</li>"));
  EXPECT_EQ(err_.str(),
            "kbdtable: SOURCE_DATE_EPOCH is not a number of seconds since 1970 "
            "(yesterday); the card is dated by the clock instead\n");
}

TEST_F(KbdtableProgramTest, AFileThatCannotBeReadIsReported) {
  EXPECT_EQ(Run({"show", "/d/NONE.KBD"}), 1);
  EXPECT_EQ(err_.str(), "kbdtable: /d/NONE.KBD: cannot read: file not found\n");
  EXPECT_EQ(out_.str(), "");
}

TEST_F(KbdtableProgramTest, AWrongCommandLineEndsWithStatusTwo) {
  // The surplus name is found from the arguments alone: neither file exists on the drive, yet
  // nothing is said of that.
  EXPECT_EQ(Run({"show", "a.kbd", "b.kbd"}), 2);
  EXPECT_EQ(err_.str(), "kbdtable: show: too many files: b.kbd\nTry 'kbdtable --help'.\n");
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_EQ(out_.str().substr(0, 15), "Usage: kbdtable");
}

// The new base x pairs with the second result, FD, which is shown as C3 BD in UTF-8. One more
// entry makes the file three bytes longer, 452 to 455. Check only previews this, so the layout
// must still have its old bytes afterwards.
TEST_F(KbdtableProgramTest, ChecksAConfigurationAndPreviewsTheRewrite) {
  drive_.PutFile("/d/KBDSP.TXT",
                 "ax \r\n\xE1\xFD\xB4\r\n \r\n`\r\n \r\n^\r\n \r\n\xA8\r\n \r\n~\r\n");
  EXPECT_EQ(Run({"check", "/d/KBDSP.TXT", "/d/KBDSP.KBD"}), 0);
  EXPECT_EQ(out_.str(),
            "/d/KBDSP.TXT: no problems found (7 entries)\n"
            "/d/KBDSP.KBD: the rewrite would change 1 entry:\n"
            "  added:   \xC2\xB4 x gives \xC3\xBD\n"
            "/d/KBDSP.KBD: 452 bytes now, 455 bytes after the rewrite\n");
  EXPECT_EQ(*drive_.FileBytes("/d/KBDSP.KBD"), LayoutFile(kPairs, kResults));

  drive_.PutFile("/d/SAME.TXT", kConfiguration);
  EXPECT_EQ(Run({"check", "/d/SAME.TXT", "/d/KBDSP.KBD"}), 0);
  EXPECT_EQ(out_.str(),
            "/d/SAME.TXT: no problems found (6 entries)\n"
            "/d/KBDSP.KBD: the rewrite leaves the table as it is\n"
            "/d/KBDSP.KBD: 452 bytes now, 452 bytes after the rewrite\n");
}

TEST_F(KbdtableProgramTest, ACheckThatFindsProblemsEndsWithStatusOne) {
  drive_.PutFile("/d/KBDSP.TXT", "a\r\n\xE1\r\n \r\n`\r\n \r\n^\r\n \r\n\xA8\r\n \r\n\xF1~\r\n");
  EXPECT_EQ(Run({"check", "/d/KBDSP.TXT", "/d/KBDSP.KBD"}), 1);
  EXPECT_EQ(out_.str(),
            "/d/KBDSP.TXT:1: the base line for dead key 1 has no blank; its base characters "
            "must end with one (the blank stands for the space bar)\n"
            "/d/KBDSP.TXT:10: the result line for dead key 5 has 2 bytes; the blank of its base "
            "line is at position 1, so the bytes after position 1 are ignored\n"
            "/d/KBDSP.KBD: no rewrite: deadkeys refuses the configuration: lines 1 and 2: the "
            "base line for dead key 1 has no blank; its base characters must end with one (the "
            "blank stands for the space bar)\n");
}

// A standard output that cannot be written is told on standard error. The status tells the
// fate of what was asked: a file written through -o or by apply is still a success; a report
// or a file that was to go to standard output is not.
TEST_F(KbdtableProgramTest, AStandardOutputThatCannotBeWrittenFailsOnlyWhatWasToGoThere) {
  const std::string layout = *drive_.FileBytes("/d/KBDSP.KBD");
  const std::string config = "ax \r\n\xE1\xFD\xB4\r\n \r\n`\r\n \r\n^\r\n \r\n\xA8\r\n \r\n~\r\n";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    // True only for the apply that really writes. Its status is 0 even though its success message
    // could not be printed.
    bool layout_rewritten;
  } cases[] = {
      {{"apply", "--no-history", "/d/KBDSP.TXT", "/d/KBDSP.KBD"}, 0, true},
      {{"export", "/d/KBDSP.KBD", "-o", "/d/OUT.TXT"}, 0, false},
      {{"apply", "--dry-run", "/d/KBDSP.TXT", "/d/KBDSP.KBD"}, 1, false},
      {{"export", "/d/KBDSP.KBD"}, 1, false},
      {{"check", "/d/KBDSP.TXT"}, 1, false},
      {{"show", "/d/KBDSP.KBD"}, 1, false},
      {{"--version"}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments.back());
    // The first row rewrites the layout, so both files are put back for each row.
    drive_.PutFile("/d/KBDSP.KBD", layout);
    drive_.PutFile("/d/KBDSP.TXT", config);
    std::ostream unwritable(nullptr);  // every write fails, as on a full disk
    err_.str("");
    // Run would print to the fixture's working out_, so the program is called directly with the
    // failing stream. That is also why err_ is emptied by hand above.
    KbdtableHost host{drive_, unwritable, err_};
    EXPECT_EQ(RunKbdtable(c.arguments, host), c.status);
    EXPECT_EQ(err_.str(), "kbdtable: cannot write to standard output\n");
    // Fails in both directions: when a layout that should have changed did not, and when one
    // changed unasked.
    EXPECT_EQ(drive_.FileBytes("/d/KBDSP.KBD") != layout, c.layout_rewritten);
  }
}

}  // namespace
}  // namespace deadkeys
