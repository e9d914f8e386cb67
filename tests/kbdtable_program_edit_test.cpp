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

TEST_F(KbdtableEditTest, ExportsADraftAndEncodesItBackToTheExportsBytes) {
  EXPECT_EQ(Run({"export", "--encoding", "utf-8", "/d/KBDSP.KBD", "-o", "/d/DRAFT.TXT"}), 0);
  EXPECT_EQ(drive_.FileBytes("/d/DRAFT.TXT"), kDraft);

  EXPECT_EQ(Run({"encode", "/d/DRAFT.TXT"}), 0);
  EXPECT_EQ(out_.str(), kConfiguration);
  EXPECT_EQ(Run({"encode", "/d/DRAFT.TXT", "-o", "/d/KBDSP.TXT"}), 0);
  EXPECT_EQ(drive_.FileBytes("/d/KBDSP.TXT"), kConfiguration);
  EXPECT_EQ(err_.str(), "");
}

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
  EXPECT_EQ(err_.str(), "/d/DRAFT.TXT:2:1: '\xC4\x8D' (U+010D) is not in code page 850\n");
}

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
  EXPECT_EQ(Run({"check", "--encoding", "utf-8", "/d/DRAFT.TXT"}), 1);
  EXPECT_EQ(out_.str(),
            "/d/DRAFT.TXT:2:1: malformed escape '\\q'; write a backslash as \\\\ and "
            "a byte as \\xHH\n");
}

TEST_F(KbdtableEditTest, AppliesAConfigurationAndSaysWhatItWrote) {
  std::string config = "ax \r\n\xE1\xFD\xB4\r\n \r\n`\r\n \r\n^\r\n \r\n\xA8\r\n \r\n~\r\n";
  drive_.PutFile("/d/KBDSP.TXT", config);
  EXPECT_EQ(Run({"apply", "/d/KBDSP.TXT", "/d/KBDSP.KBD"}), 0);
  EXPECT_EQ(out_.str(),
            "/d/KBDSP.KBD: rewritten from /d/KBDSP.TXT for the Spanish layout (7 "
            "entries, 455 bytes)\n");
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(drive_.FileBytes("/d/KBDSP.KBD"), LayoutFile("\xB4"
                                                         "a\xB4x\xB4 ` ^ \xA8 ~ ",
                                                         "\xE1\xFD\xB4`^\xA8~"));
  EXPECT_EQ(drive_.Names("/d"), (std::vector<std::string>{"KBDSP.KBD", "KBDSP.TXT"}));
}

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

TEST_F(KbdtableEditTest, WritesWhatCheckOnlyWarnsAboutAndTellsTheWarnings) {
  // The base a repeated: check warns, deadkeys writes it.
  drive_.PutFile("/d/KBDSP.TXT",
                 "aa \r\n\xE1\xE0\xB4\r\n \r\n`\r\n \r\n^\r\n \r\n\xA8\r\n \r\n~\r\n");
  EXPECT_EQ(Run({"apply", "/d/KBDSP.TXT", "/d/KBDSP.KBD"}), 0);
  EXPECT_EQ(err_.str(),
            "/d/KBDSP.TXT:1: base character 'a' (0x61) at position 2 repeats position "
            "1; only the first can ever be typed\n");
  EXPECT_EQ(drive_.FileBytes("/d/KBDSP.KBD"), LayoutFile("\xB4"
                                                         "a\xB4"
                                                         "a\xB4 ` ^ \xA8 ~ ",
                                                         "\xE1\xE0\xB4`^\xA8~"));
}

struct ApplyRefusal {
  const char* name;
  std::string layout;  // "" for the fixture's
  std::string config;
  std::vector<std::string> options;
  std::string message;  // standard error
};

class ApplyRefusalTest : public KbdtableFixture,
                         public ::testing::WithParamInterface<ApplyRefusal> {};

TEST_P(ApplyRefusalTest, LeavesTheLayoutAsItWas) {
  const ApplyRefusal& c = GetParam();
  if (!c.layout.empty()) drive_.PutFile("/d/KBDSP.KBD", c.layout);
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
        ApplyRefusal{
            "NotALayout",
            "MZ" + LayoutFile(KbdtableFixture::kPairs, KbdtableFixture::kResults).substr(2),
            KbdtableFixture::kConfiguration,
            {},
            "kbdtable: /d/KBDSP.KBD: no rewrite: the file does not start with \"DS\" (44 53): "
            "its first two bytes are 4D 5A\n"}),
    [](const auto& info) { return std::string(info.param.name); });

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
