// kbdtable's editing loop: export a draft in UTF-8, encode it, check it, apply it.
#include <gtest/gtest.h>

#include "support/kbdtable_fixture.h"
#include "support/layout_images.h"

namespace deadkeys {
namespace {

using testing::LayoutFile;

// The fixture's configuration as a UTF-8 draft.
const std::string kDraft = "a \n\xC3\xA1\xC2\xB4\n \n`\n \n^\n \n\xC2\xA8\n \n~\n";

using KbdtableEditTest = KbdtableFixture;

// kDraft and kConfiguration hold the same ten lines: the draft in UTF-8 with LF, the configuration
// in code page 1252 with CR LF. The second line C3 A1 C2 B4 0A becomes E1 B4 0D 0A. Encoding an
// exported draft must give kConfiguration byte for byte, on standard output as in a file.
TEST_F(KbdtableEditTest, ExportsADraftAndEncodesItBackToTheExportsBytes) {
  EXPECT_EQ(Run({"export", "--encoding", "utf-8", "/d/KBDSP.KBD", "-o", "/d/DRAFT.TXT"}), 0);
  EXPECT_EQ(drive_.FileBytes("/d/DRAFT.TXT"), kDraft);

  EXPECT_EQ(Run({"encode", "/d/DRAFT.TXT"}), 0);
  EXPECT_EQ(out_.str(), kConfiguration);
  EXPECT_EQ(Run({"encode", "/d/DRAFT.TXT", "-o", "/d/KBDSP.TXT"}), 0);
  EXPECT_EQ(drive_.FileBytes("/d/KBDSP.TXT"), kConfiguration);
  EXPECT_EQ(err_.str(), "");
}

// Each added line is 6 bytes in the draft and 4 once encoded, so the draft grows to 240,025 bytes,
// still below the 1048576 a draft may hold. A two-byte letter cut by the end of a read must come
// out as one byte, and a line that already ends in CR LF must not gain a second carriage return.
TEST_F(KbdtableEditTest, ALargeDraftIsEncodedWhole) {
  // Far past the ten lines and the first read, with characters across every read's end.
  std::string draft = kDraft, bytes = kConfiguration;
  for (int line = 0; line < 40000; ++line) {
    draft += "\xC3\xA9\xC3\xA9\r\n";
    bytes += "\xE9\xE9\r\n";
  }
  drive_.PutFile("/d/DRAFT.TXT", draft);
  EXPECT_EQ(Run({"encode", "/d/DRAFT.TXT"}), 0) << err_.str();
  EXPECT_EQ(out_.str(), bytes);
  // Lines after the tenth belong to no dead key, so 40,000 of them are no problem to check.
  EXPECT_EQ(Run({"check", "--encoding", "utf-8", "/d/DRAFT.TXT"}), 0) << out_.str();
}

TEST_F(KbdtableEditTest, ADraftThatCannotBeEncodedLeavesTheOutputAsItWas) {
  drive_.PutFile("/d/DRAFT.TXT", "a \n\xC4\x8D\xC2\xB4\n");
  drive_.PutFile("/d/KBDSP.TXT", "old");
  EXPECT_EQ(Run({"encode", "/d/DRAFT.TXT", "-o", "/d/KBDSP.TXT"}), 1);
  EXPECT_EQ(err_.str(), "/d/DRAFT.TXT:2:1: '\xC4\x8D' (U+010D) is not in code page 1252\n");
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(drive_.FileBytes("/d/KBDSP.TXT"), "old");
  EXPECT_EQ(drive_.Names("/d"), (std::vector<std::string>{"DRAFT.TXT", "KBDSP.KBD", "KBDSP.TXT"}));

  // In code page 850 the same draft names its own code page.
  EXPECT_EQ(Run({"encode", "--codepage", "850", "/d/DRAFT.TXT"}), 1);
  // Run empties out_ and err_ before a command, so the message of the run above does not stand in
  // front of this one.
  EXPECT_EQ(err_.str(), "/d/DRAFT.TXT:2:1: '\xC4\x8D' (U+010D) is not in code page 850\n");
}

// Check on a draft must say what check on the encoded bytes says, with the same line numbers. Both
// files hold the same ten lines, so once the file name is exchanged the two reports can be
// compared whole.
TEST_F(KbdtableEditTest, ChecksADraftWithTheMessagesAndLinesOfItsBytes) {
  // A base line without its blank on line 3, and an accent that is not in the code page.
  std::string draft = "a \n\xC3\xA1\xC2\xB4\nx\n`\n \n^\n \n\xC2\xA8\n \n~\n";
  drive_.PutFile("/d/DRAFT.TXT", draft);
  drive_.PutFile("/d/BYTES.TXT", "a \r\n\xE1\xB4\r\nx\r\n`\r\n \r\n^\r\n \r\n\xA8\r\n \r\n~\r\n");
  EXPECT_EQ(Run({"check", "/d/BYTES.TXT", "/d/KBDSP.KBD"}), 1);
  std::string from_bytes = out_.str();
  EXPECT_EQ(Run({"check", "--encoding", "utf-8", "/d/DRAFT.TXT", "/d/KBDSP.KBD"}), 1);
  EXPECT_NE(from_bytes.find("/d/BYTES.TXT:3: "), std::string::npos) << from_bytes;
  std::string expected = from_bytes;
  // Each round searches from the start. It ends because DRAFT does not contain BYTES, so a
  // replacement leaves one match fewer.
  for (std::size_t at; (at = expected.find("BYTES")) != std::string::npos;)
    expected.replace(at, 5, "DRAFT");
  EXPECT_EQ(out_.str(), expected);

  drive_.PutFile("/d/DRAFT.TXT", kDraft);
  EXPECT_EQ(Run({"check", "--encoding=utf-8", "/d/DRAFT.TXT", "/d/KBDSP.KBD"}), 0);
  EXPECT_EQ(out_.str(),
            "/d/DRAFT.TXT: no problems found (6 entries)\n"
            "/d/KBDSP.KBD: the rewrite leaves the table as it is\n"
            "/d/KBDSP.KBD: 452 bytes now, 452 bytes after the rewrite\n");

  drive_.PutFile("/d/DRAFT.TXT", "a \n\\q\n");
  // A draft that cannot be decoded is reported alone: this one has two lines, yet nothing is said
  // of the missing eight. Check puts the message on standard output as part of its report, while
  // encode and apply put theirs on standard error.
  EXPECT_EQ(Run({"check", "--encoding", "utf-8", "/d/DRAFT.TXT"}), 1);
  EXPECT_EQ(out_.str(),
            "/d/DRAFT.TXT:2:1: malformed escape '\\q'; write a backslash as \\\\ and "
            "a byte as \\xHH\n");
}

// Bases and results pair by position: the base line "ax " with the result line E1 FD B4 gives E1
// for a, FD for x and B4 for the space bar. The x is new, so 6 entries become 7.
TEST_F(KbdtableEditTest, AppliesAConfigurationAndSaysWhatItWrote) {
  std::string config = "ax \r\n\xE1\xFD\xB4\r\n \r\n`\r\n \r\n^\r\n \r\n\xA8\r\n \r\n~\r\n";
  drive_.PutFile("/d/KBDSP.TXT", config);
  EXPECT_EQ(Run({"apply", "/d/KBDSP.TXT", "/d/KBDSP.KBD"}), 0);
  EXPECT_EQ(out_.str(),
            "/d/KBDSP.KBD: updated from /d/KBDSP.TXT for the Spanish layout, 6 entries before "
            "and 7 after; to undo it: kbdtable undo /d/KBDSP.KBD\n");
  EXPECT_EQ(err_.str(), "");
  // LayoutFile takes pairs of dead key and base, then one result for each pair in the same order:
  // B4 61 gives E1, B4 78 gives FD, B4 20 gives B4. The literal is split after \xB4 because the
  // letter a is a hex digit and would be read as part of the escape; x is not one and can follow
  // directly.
  EXPECT_EQ(drive_.FileBytes("/d/KBDSP.KBD"), LayoutFile("\xB4"
                                                         "a\xB4x\xB4 ` ^ \xA8 ~ ",
                                                         "\xE1\xFD\xB4`^\xA8~"));
  EXPECT_EQ(drive_.Names("/d"), (std::vector<std::string>{"KBDSP.KBD", "KBDSP.TXT"}));
}

// The check runs after the dry run on the same layout. Had the dry run rewritten it, the check
// would preview no change and the two reports would differ.
TEST_F(KbdtableEditTest, ADryRunShowsChecksPreviewAndWritesNothing) {
  std::string layout = *drive_.FileBytes("/d/KBDSP.KBD");
  drive_.PutFile("/d/KBDSP.TXT",
                 "ax \r\n\xE1\xFD\xB4\r\n \r\n`\r\n \r\n^\r\n \r\n\xA8\r\n \r\n~\r\n");
  EXPECT_EQ(Run({"apply", "--dry-run", "/d/KBDSP.TXT", "/d/KBDSP.KBD"}), 0);
  std::string dry_run = out_.str();
  EXPECT_EQ(Run({"check", "/d/KBDSP.TXT", "/d/KBDSP.KBD"}), 0);
  EXPECT_EQ(dry_run, out_.str());
  EXPECT_EQ(drive_.FileBytes("/d/KBDSP.KBD"), layout);
}

// A warning goes to standard error but neither stops the rewrite nor changes the status.
TEST_F(KbdtableEditTest, WritesWhatCheckOnlyWarnsAboutAndTellsTheWarnings) {
  // The base a repeated: check warns, deadkeys writes it.
  drive_.PutFile("/d/KBDSP.TXT",
                 "aa \r\n\xE1\xE0\xB4\r\n \r\n`\r\n \r\n^\r\n \r\n\xA8\r\n \r\n~\r\n");
  EXPECT_EQ(Run({"apply", "/d/KBDSP.TXT", "/d/KBDSP.KBD"}), 0);
  EXPECT_EQ(err_.str(),
            "/d/KBDSP.TXT:1: base character 'a' (0x61) at position 2 repeats position "
            "1; only the first can ever be typed\n");
  // Both pairs for a are written, the first giving E1 and the second E0. The keyboard takes the
  // first match, so E0 is in the table without ever being typed.
  EXPECT_EQ(drive_.FileBytes("/d/KBDSP.KBD"), LayoutFile("\xB4"
                                                         "a\xB4"
                                                         "a\xB4 ` ^ \xA8 ~ ",
                                                         "\xE1\xE0\xB4`^\xA8~"));
}

const std::string kStripped =
    "no base line has a blank to end its base characters: an editor probably stripped the "
    "trailing blanks; put one back at the end of each base line, and keep them by turning off "
    "the editor's removal of trailing whitespace for this file (in .editorconfig: "
    "trim_trailing_whitespace = false)";

std::string NoBlank(int line, int group) {
  return "/d/KBDSP.TXT:" + std::to_string(line) + ": the base line for dead key " +
         std::to_string(group) +
         " has no blank; its base characters must end with one (the blank stands for the space "
         "bar)\n";
}

// A configuration is refused for one of two reasons: deadkeys itself would refuse it, or only
// check rejects it. Messages of the second kind offer --as-is; those of the first do not, because
// deadkeys would write nothing.
struct ApplyRefusal {
  const char* name;
  std::string layout;  // "" for the fixture's
  std::string config;
  std::vector<std::string> options;
  // Compared whole. Where check has findings they come first, and the reason for the refusal comes
  // last.
  std::string message;  // standard error
};

class ApplyRefusalTest : public KbdtableFixture,
                         public ::testing::WithParamInterface<ApplyRefusal> {};

TEST_P(ApplyRefusalTest, LeavesTheLayoutAsItWas) {
  const ApplyRefusal& c = GetParam();
  // OtherVersion brings a table that starts at 436 where the Spanish layout has 435, and
  // NotALayout a file with MZ in place of DS; the other cases use the fixture's layout.
  if (!c.layout.empty()) drive_.PutFile("/d/KBDSP.KBD", c.layout);
  // Read after the case's own layout is in place, so the last comparison is with the file apply
  // was given.
  std::string layout = *drive_.FileBytes("/d/KBDSP.KBD");
  drive_.PutFile("/d/KBDSP.TXT", c.config);
  std::vector<std::string> arguments = {"apply", "/d/KBDSP.TXT", "/d/KBDSP.KBD"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  EXPECT_EQ(Run(arguments), 1);
  EXPECT_EQ(err_.str(), c.message);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(drive_.FileBytes("/d/KBDSP.KBD"), layout);
  EXPECT_EQ(drive_.Names("/d"), (std::vector<std::string>{"KBDSP.KBD", "KBDSP.TXT"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyRefusalTest,
    ::testing::Values(
        ApplyRefusal{"OtherVersion",
                     LayoutFile(KbdtableFixture::kPairs, KbdtableFixture::kResults,
                                testing::kUsualDeadKeys, 436),
                     KbdtableFixture::kConfiguration,
                     {},
                     "kbdtable: /d/KBDSP.KBD: no rewrite: its composition table starts at "
                     "position 436, not at 435 as in the Spanish layout; give --other-version to "
                     "rewrite it anyway\n"},
        ApplyRefusal{"OtherVersionForTheOtherKeyboard",
                     "",
                     KbdtableFixture::kConfiguration,
                     {"--keyboard", "2"},
                     "kbdtable: /d/KBDSP.KBD: no rewrite: its composition table starts at "
                     "position 435, not at 436 as in the Portuguese layout; give --other-version "
                     "to rewrite it anyway\n"},
        ApplyRefusal{"NoBlank",
                     "",
                     "a\r\n\xE1\r\n \r\n`\r\n \r\n^\r\n \r\n\xA8\r\n \r\n~\r\n",
                     {},
                     "/d/KBDSP.TXT:1: the base line for dead key 1 has no blank; its base "
                     "characters must end with one (the blank stands for the space bar)\n"
                     "kbdtable: /d/KBDSP.KBD: no rewrite: deadkeys refuses the configuration: "
                     "lines 1 and 2: the base line for dead key 1 has no blank; its base "
                     "characters must end with one (the blank stands for the space bar)\n"},
        // Check rejects it though deadkeys would write it.
        ApplyRefusal{
            "Utf8",
            "",
            "a \r\n\xC3\xA1\xC2\xB4\r\n \r\n`\r\n \r\n^\r\n \r\n\xC2\xA8\r\n \r\n~\r\n",
            {},
            "/d/KBDSP.TXT:2: the line looks like UTF-8 ('\xC3\xA1' as C3 A1 at position 1); "
            "save the file as Windows-1252 (ANSI), the layout's 8-bit code page, not as "
            "UTF-8\n"
            "/d/KBDSP.TXT:2: the result line for dead key 1 has 4 bytes; the blank of its "
            "base line is at position 2, so the bytes after position 2 are ignored\n"
            "/d/KBDSP.TXT:8: the line looks like UTF-8 ('\xC2\xA8' as C2 A8 at position "
            "1); save the file as Windows-1252 (ANSI), the layout's 8-bit code page, not "
            "as UTF-8\n"
            "/d/KBDSP.TXT:8: the result line for dead key 4 has 2 bytes; the blank of its "
            "base line is at position 1, so the bytes after position 1 are ignored\n"
            "/d/KBDSP.TXT: the file reads as a UTF-8 draft (UTF-8 letters); give "
            "--encoding utf-8 to read it as one\n"
            "kbdtable: /d/KBDSP.KBD: no rewrite: check rejects the configuration: line 2: "
            "the line looks like UTF-8 ('\xC3\xA1' as C3 A1 at position 1); save the file "
            "as Windows-1252 (ANSI), the layout's 8-bit code page, not as UTF-8; give "
            "--encoding utf-8 to apply a UTF-8 file, or --as-is to write its bytes as "
            "they stand, as deadkeys does\n"},
        // Its rest is read as the first result line, and the file's nine lines give ten.
        ApplyRefusal{
            "ALineOverTheLimit",
            "",
            "a " + std::string(253, 'x') +
                "\xE1\xB4\r\n \r\n`\r\n \r\n^\r\n \r\n\xA8\r\n \r\n~\r\n",
            {},
            "/d/KBDSP.TXT:1: the line has 257 bytes; a line holds at most 254 (the reader "
            "cuts it after 255)\n"
            "/d/KBDSP.TXT:2: the result line for dead key 1 has 1 byte; the blank of its "
            "base line is at position 2, so it needs 2\n" +
                NoBlank(3, 2) + NoBlank(5, 3) + NoBlank(7, 4) + NoBlank(9, 5) +
                "/d/KBDSP.TXT:9: the file ends after line 9; it needs ten, a base line and a "
                "result line for each of the five dead keys\n"
                "kbdtable: /d/KBDSP.KBD: no rewrite: check rejects the configuration: line 1: "
                "the line has 257 bytes; a line holds at most 254 (the reader cuts it after "
                "255); give --as-is to write its bytes as they stand, as deadkeys does\n"},
        ApplyRefusal{
            "TrailingBlanksStripped",
            "",
            "a\r\n\xE1\xB4\r\n\r\n`\r\n\r\n^\r\n\r\n\xA8\r\n\r\n~\r\n",
            {},
            "/d/KBDSP.TXT:1: " + kStripped + "\n" +
                "kbdtable: /d/KBDSP.KBD: no rewrite: deadkeys refuses the configuration: " +
                kStripped + "\n"},
        ApplyRefusal{
            "AUtf8DraftWithLineFeeds",
            "",
            "a \n\xC3\xA1\xC2\xB4\n \n`\n \n^\n \n\xC2\xA8\n \n~\n",
            {},
            "/d/KBDSP.TXT:1: the line looks like UTF-8 ('\xC3\xA1' as C3 A1 at position 4); "
            "save the file as Windows-1252 (ANSI), the layout's 8-bit code page, not as "
            "UTF-8\n"
            "/d/KBDSP.TXT:1: the file ends after line 1; it needs ten, a base line and a "
            "result line for each of the five dead keys\n"
            "/d/KBDSP.TXT:1: line feed at position 3: a line feed without a carriage "
            "return does not end a line; lines must end with CR LF\n"
            "/d/KBDSP.TXT: the file reads as a UTF-8 draft (UTF-8 letters, LF line ends); "
            "give --encoding utf-8 to read it as one\n"
            "kbdtable: /d/KBDSP.KBD: no rewrite: deadkeys refuses the configuration: the "
            "file ends after line 1; it needs ten, a base line and a result line for each "
            "of the five dead keys; a line feed without a carriage return does not end a "
            "line; lines must end with CR LF\n"},
        ApplyRefusal{
            "NotALayout",
            "MZ" + LayoutFile(KbdtableFixture::kPairs, KbdtableFixture::kResults).substr(2),
            KbdtableFixture::kConfiguration,
            {},
            "kbdtable: /d/KBDSP.KBD: no rewrite: the file does not start with \"DS\" (44 53): "
            "its first two bytes are 4D 5A\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KbdtableEditTest, AsIsWritesWhatCheckRejectsAsDeadkeysDoes) {
  // Only the result line of dead key 1 is in UTF-8. Its base line has the blank at position 2, so
  // of C3 A1 C2 B4 the first two bytes count: a gives C3 and the space bar gives A1. The table
  // keeps six entries.
  std::string utf8 = "a \r\n\xC3\xA1\xC2\xB4\r\n \r\n`\r\n \r\n^\r\n \r\n\xA8\r\n \r\n~\r\n";
  std::string layout = *drive_.FileBytes("/d/KBDSP.KBD");
  drive_.PutFile("/d/KBDSP.TXT", utf8);
  // A dry run shows what check shows, and fails as the rewrite would.
  EXPECT_EQ(Run({"apply", "--dry-run", "/d/KBDSP.TXT", "/d/KBDSP.KBD"}), 1);
  std::string dry_run = out_.str();
  EXPECT_EQ(Run({"check", "/d/KBDSP.TXT", "/d/KBDSP.KBD"}), 1);
  EXPECT_EQ(dry_run, out_.str());
  EXPECT_EQ(Run({"apply", "--as-is", "--dry-run", "/d/KBDSP.TXT", "/d/KBDSP.KBD"}), 0);
  EXPECT_EQ(drive_.FileBytes("/d/KBDSP.KBD"), layout);

  EXPECT_EQ(Run({"apply", "--as-is", "/d/KBDSP.TXT", "/d/KBDSP.KBD"}), 0);
  EXPECT_EQ(drive_.FileBytes("/d/KBDSP.KBD"), LayoutFile("\xB4"
                                                         "a\xB4 ` ^ \xA8 ~ ",
                                                         "\xC3\xA1`^\xA8~"));
  EXPECT_EQ(out_.str(),
            "/d/KBDSP.KBD: updated from /d/KBDSP.TXT for the Spanish layout, 6 entries before "
            "and 6 after; to undo it: kbdtable undo /d/KBDSP.KBD\n");
  // With --as-is the findings no longer stop the rewrite, but they are still told.
  EXPECT_NE(err_.str().find("/d/KBDSP.TXT:2: the line looks like UTF-8"), std::string::npos);
}

// A draft applied with --encoding utf-8 gives the very file that encoding it and applying the
// encoded configuration give, and says the same.
TEST_F(KbdtableEditTest, ApplyingADraftWritesWhatEncodeThenApplyWrite) {
  const std::string old_layout = *drive_.FileBytes("/d/KBDSP.KBD");
  // The escape \x7E encodes to the byte 7E, which is ~, so the last result line gives the same
  // entry as the plain character would.
  const std::string draft = "ae \n\xC3\xA1\xC3\xA9\xC2\xB4\n \n`\n \n^\n \n\xC2\xA8\n \n\\x7E\n";
  drive_.PutFile("/d/DRAFT.TXT", draft);
  ASSERT_EQ(Run({"encode", "/d/DRAFT.TXT", "-o", "/d/DRAFT.KBDTXT"}), 0) << err_.str();
  ASSERT_EQ(Run({"apply", "--keyboard", "1", "/d/DRAFT.KBDTXT", "/d/KBDSP.KBD"}), 0) << err_.str();
  const std::string by_encode = *drive_.FileBytes("/d/KBDSP.KBD");
  const std::string said = out_.str();

  // The first route has rewritten the layout. Without putting it back, the second message would
  // say 7 entries before and not 6.
  drive_.PutFile("/d/KBDSP.KBD", old_layout);
  EXPECT_EQ(Run({"apply", "--encoding", "utf-8", "--keyboard=1", "/d/DRAFT.TXT", "/d/KBDSP.KBD"}),
            0)
      << err_.str();
  EXPECT_EQ(drive_.FileBytes("/d/KBDSP.KBD"), by_encode);
  // Two routes that share a mistake would still agree with each other, so the bytes are also
  // written out here.
  EXPECT_EQ(drive_.FileBytes("/d/KBDSP.KBD"), LayoutFile("\xB4"
                                                         "a\xB4"
                                                         "e\xB4 ` ^ \xA8 ~ ",
                                                         "\xE1\xE9\xB4`^\xA8~"));
  std::string own_said = out_.str();
  // The configuration's name is all that may differ between the two messages; 9 is the length of
  // DRAFT.TXT.
  own_said.replace(own_said.find("DRAFT.TXT"), 9, "DRAFT.KBDTXT");
  EXPECT_EQ(own_said, said);
  EXPECT_EQ(err_.str(), "");

  // A draft that cannot be encoded writes nothing.
  drive_.PutFile("/d/KBDSP.KBD", old_layout);
  drive_.PutFile("/d/DRAFT.TXT", "a \n\xC4\x8D\xC2\xB4\n");
  EXPECT_EQ(Run({"apply", "--encoding", "utf-8", "/d/DRAFT.TXT", "/d/KBDSP.KBD"}), 1);
  EXPECT_EQ(err_.str(), "/d/DRAFT.TXT:2:1: '\xC4\x8D' (U+010D) is not in code page 1252\n");
  EXPECT_EQ(drive_.FileBytes("/d/KBDSP.KBD"), old_layout);
}

// A layout where the configuration should be is named as the cause, before the keyboard is
// asked for and before anything is read as a configuration.
TEST_F(KbdtableEditTest, ApplySaysWhenTheTwoFilesAreSwapped) {
  drive_.PutFile("/d/KBDSP.TXT", kConfiguration);
  const std::string layout = *drive_.FileBytes("/d/KBDSP.KBD");
  const std::string swapped =
      "kbdtable: apply: /d/KBDSP.KBD starts with \"DS\": it is a layout file, where the "
      "configuration should be; the two files are swapped (the configuration comes first, then "
      "the layout file)\nTry 'kbdtable --help'.\n";
  // The swap must be noticed with and without --keyboard, in a dry run, and with --encoding utf-8,
  // where the layout's bytes would otherwise be decoded as a draft. It counts as a wrong command
  // line, hence status 2.
  const std::vector<std::string> command_lines[] = {
      {"apply", "/d/KBDSP.KBD", "/d/KBDSP.TXT"},
      {"apply", "--keyboard", "1", "/d/KBDSP.KBD", "/d/KBDSP.TXT"},
      {"apply", "--dry-run", "/d/KBDSP.KBD", "/d/KBDSP.TXT"},
      {"apply", "--encoding", "utf-8", "/d/KBDSP.KBD", "/d/KBDSP.TXT"},
  };
  for (const std::vector<std::string>& arguments : command_lines) {
    SCOPED_TRACE(arguments[1]);
    EXPECT_EQ(Run(arguments), 2);
    EXPECT_EQ(err_.str(), swapped);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(drive_.FileBytes("/d/KBDSP.KBD"), layout);
    EXPECT_EQ(drive_.FileBytes("/d/KBDSP.TXT"), kConfiguration);
  }
}

// The first run has two faults, a name that tells no keyboard and a file that does not exist. The
// keyboard is settled first, with status 2; once it is given, the missing file ends the run with
// status 1, because apply rewrites a layout and does not make one.
TEST_F(KbdtableEditTest, ApplyNeedsTheKeyboardForAnotherNameAndCreatesNoLayout) {
  drive_.PutFile("/d/KBDSP.TXT", kConfiguration);
  EXPECT_EQ(Run({"apply", "/d/KBDSP.TXT", "/d/OTHER.KBD"}), 2);
  EXPECT_EQ(err_.str(),
            "kbdtable: apply: the keyboard cannot be told from the name /d/OTHER.KBD; "
            "give --keyboard 1 (Spanish) or 2 (Portuguese)\n"
            "Try 'kbdtable --help'.\n");
  EXPECT_EQ(Run({"apply", "--keyboard", "1", "/d/KBDSP.TXT", "/d/OTHER.KBD"}), 1);
  EXPECT_EQ(err_.str(), "kbdtable: /d/OTHER.KBD: cannot read: file not found\n");
  EXPECT_FALSE(drive_.HasFile("/d/OTHER.KBD"));
}

}  // namespace
}  // namespace deadkeys
