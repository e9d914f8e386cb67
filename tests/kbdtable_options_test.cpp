#include "kbdtable/kbdtable_options.h"

#include <gtest/gtest.h>

namespace deadkeys {
namespace {

TEST(KbdtableOptionsTest, ReadsACommandItsFilesAndOptionsInAnyOrder) {
  ParsedCommandLine parsed =
      ParseKbdtableCommandLine({"export", "--codepage", "850", "kbdsp.kbd", "-o", "out.txt"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->command, KbdtableCommand::kExport);
  EXPECT_EQ(parsed.options->files, std::vector<std::string>{"kbdsp.kbd"});
  EXPECT_EQ(parsed.options->output, "out.txt");
  EXPECT_EQ(parsed.options->code_page, CodePage::kDos850);

  parsed = ParseKbdtableCommandLine({"--codepage=437", "check", "kbdsp.txt", "kbdsp.kbd"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->command, KbdtableCommand::kCheck);
  EXPECT_EQ(parsed.options->files, (std::vector<std::string>{"kbdsp.txt", "kbdsp.kbd"}));
  EXPECT_EQ(parsed.options->code_page, CodePage::kDos437);

  parsed = ParseKbdtableCommandLine({"card", "--title", "My <keys>", "kbdsp.kbd", "-o", "k.html"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->command, KbdtableCommand::kCard);
  EXPECT_EQ(parsed.options->title, "My <keys>");
  EXPECT_EQ(parsed.options->output, "k.html");
  EXPECT_EQ(ParseKbdtableCommandLine({"card", "--title=x", "a.kbd"}).options->title, "x");

  parsed = ParseKbdtableCommandLine({"show", "--", "-odd-name.kbd"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->files, std::vector<std::string>{"-odd-name.kbd"});
  EXPECT_EQ(parsed.options->code_page, CodePage::kWindows1252);
}

TEST(KbdtableOptionsTest, ReadsTheEncodingAndApplysOptions) {
  ParsedCommandLine parsed = ParseKbdtableCommandLine({"check", "--encoding=utf-8", "a.txt"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->encoding, TextEncoding::kUtf8);

  parsed = ParseKbdtableCommandLine(
      {"apply", "--dry-run", "a.txt", "--keyboard", "2", "a.kbd", "--other-version"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->command, KbdtableCommand::kApply);
  EXPECT_EQ(parsed.options->files, (std::vector<std::string>{"a.txt", "a.kbd"}));
  EXPECT_EQ(parsed.options->keyboard, 2);
  EXPECT_TRUE(parsed.options->dry_run);
  EXPECT_TRUE(parsed.options->other_version);

  parsed = ParseKbdtableCommandLine({"apply", "a.txt", "a.kbd", "--keyboard=1"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_FALSE(parsed.options->dry_run);
  EXPECT_FALSE(parsed.options->other_version);
  EXPECT_EQ(parsed.options->encoding, TextEncoding::kCodePage);
}

TEST(KbdtableOptionsTest, ApplyTellsTheKeyboardFromTheLayoutsNameIgnoringCase) {
  struct Named {
    std::vector<std::string> arguments;
    int keyboard;
  } cases[] = {
      {{"apply", "a.txt", "kbdsp.kbd"}, 1},
      {{"apply", "a.txt", "drive/WINDOWS/SYSTEM/KBDPO.KBD"}, 2},
      {{"apply", "a.txt", "KbdSp.Kbd"}, 1},
      {{"apply", "a.txt", "C:\\WINDOWS\\SYSTEM\\kbdpo.kbd"}, 2},
      {{"apply", "--keyboard", "2", "a.txt", "kbdsp.kbd"}, 2},  // the option wins
  };
  for (const Named& c : cases) {
    ParsedCommandLine parsed = ParseKbdtableCommandLine(c.arguments);
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->keyboard, c.keyboard) << c.arguments.back();
  }
}

TEST(KbdtableOptionsTest, HelpAndVersionWinOverTheRest) {
  EXPECT_EQ(ParseKbdtableCommandLine({"show", "--help"}).options->command, KbdtableCommand::kHelp);
  EXPECT_EQ(ParseKbdtableCommandLine({"--version"}).options->command, KbdtableCommand::kVersion);
}

struct WrongLine {
  std::vector<std::string> arguments;
  const char* error;
};

class WrongCommandLineTest : public ::testing::TestWithParam<WrongLine> {};

TEST_P(WrongCommandLineTest, SaysWhatIsWrong) {
  ParsedCommandLine parsed = ParseKbdtableCommandLine(GetParam().arguments);
  EXPECT_FALSE(parsed.options);
  EXPECT_EQ(parsed.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WrongCommandLineTest,
    ::testing::Values(
        WrongLine{{}, "no command given (show, export, check, card, encode or apply)"},
        WrongLine{{"list", "a.kbd"}, "unknown command: list"},
        WrongLine{{"show"}, "show: no file given"},
        WrongLine{{"show", "a.kbd", "b.kbd"}, "show: too many files: b.kbd"},
        WrongLine{{"check", "a.txt", "a.kbd", "c"}, "check: too many files: c"},
        WrongLine{{"show", "a.kbd", "-o", "x.txt"},
                  "show: -o is an option of export, encode and card only"},
        WrongLine{{"encode", "a.txt", "--encoding", "utf-8"},
                  "encode: --encoding is an option of export and check only"},
        WrongLine{{"check", "a.txt", "--dry-run"}, "check: --dry-run is an option of apply only"},
        WrongLine{{"export", "a.kbd", "--keyboard=1"},
                  "export: --keyboard is an option of apply only"},
        WrongLine{{"apply", "a.txt"}, "apply: needs two files"},
        WrongLine{{"apply", "a.txt", "kbdsp.kbd.old"},
                  "apply: the keyboard cannot be told from the name kbdsp.kbd.old; give "
                  "--keyboard 1 (Spanish) or 2 (Portuguese)"},
        WrongLine{{"apply", "a.txt", "a.kbd", "--keyboard", "3"},
                  "unknown keyboard: 3; use 1 (Spanish) or 2 (Portuguese)"},
        WrongLine{{"apply", "a.txt", "a.kbd", "--keyboard"}, "--keyboard needs a value: 1 or 2"},
        WrongLine{{"export", "a.kbd", "--encoding=latin1"}, "unknown encoding: latin1 (use utf-8)"},
        WrongLine{{"export", "a.kbd", "-o"}, "-o needs a file name"},
        WrongLine{{"export", "a.kbd", "--title", "t"}, "export: --title is an option of card only"},
        WrongLine{{"card", "a.kbd", "--title"}, "--title needs a text"},
        WrongLine{{"card"}, "card: no file given"},
        WrongLine{{"show", "a.kbd", "--codepage"}, "--codepage needs a value: 1252, 850 or 437"},
        WrongLine{{"show", "a.kbd", "--codepage", "1251"},
                  "unknown code page: 1251 (use 1252, 850 or 437)"},
        WrongLine{{"show", "a.kbd", "--verbose"}, "unknown option: --verbose"}));

}  // namespace
}  // namespace deadkeys
