#include "table/kbdtable_options.h"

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
        WrongLine{{}, "no command given (show, export, check or card)"},
        WrongLine{{"list", "a.kbd"}, "unknown command: list"},
        WrongLine{{"show"}, "show: no file given"},
        WrongLine{{"show", "a.kbd", "b.kbd"}, "show: too many files: b.kbd"},
        WrongLine{{"check", "a.txt", "a.kbd", "c"}, "check: too many files: c"},
        WrongLine{{"show", "a.kbd", "-o", "x.txt"}, "show: -o is an option of export and card"},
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
