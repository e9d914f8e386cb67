/*
 * Checks how ParseKbdtableCommandLine turns a list of arguments, without the program's name, into
 * options or an error text. A good line gives options, which have to be there before their fields
 * are read; a wrong one gives none, and its message is compared word for word. The help texts are
 * held against the rows that describe the commands and options, so a row added without its help,
 * or help left behind by a removed option, fails. The wrong lines stand in one table at the end,
 * each with its message.
 */
#include "kbdtable/kbdtable_options.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace deadkeys {
namespace {

TEST(KbdtableOptionsTest, ReadsACommandItsFilesAndOptionsInAnyOrder) {
  ParsedCommandLine parsed =
      ParseKbdtableCommandLine({"export", "--codepage", "850", "kbdsp.kbd", "-o", "out.txt"});
  // A failed parse leaves options empty, so this stops the test before the lines below read
  // through it, and prints the parser's error instead.
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->command, KbdtableCommand::kExport);
  EXPECT_EQ(parsed.options->files, std::vector<std::string>{"kbdsp.kbd"});
  EXPECT_EQ(parsed.options->output, "out.txt");
  EXPECT_EQ(parsed.options->code_page, CodePage::kDos850);

  // An option may come before the command, and its value may follow an equals sign. The files keep
  // their order, which matters because check takes the configuration first and the layout second.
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

  // After -- a leading dash no longer marks an option, so the odd name is taken as a file. No code
  // page is given, so the default, 1252, shows below.
  parsed = ParseKbdtableCommandLine({"show", "--", "-odd-name.kbd"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->files, std::vector<std::string>{"-odd-name.kbd"});
  EXPECT_EQ(parsed.options->code_page, CodePage::kWindows1252);
}

TEST(KbdtableOptionsTest, ReadsTheEncodingAndApplysOptions) {
  // A configuration alone is enough for check, while apply with a single file is refused for want
  // of a layout.
  ParsedCommandLine parsed = ParseKbdtableCommandLine({"check", "--encoding=utf-8", "a.txt"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->encoding, TextEncoding::kUtf8);

  // The 2 after --keyboard and the utf-8 after --encoding belong to their options and must not be
  // counted as files, though files stand on both sides of the first.
  parsed = ParseKbdtableCommandLine({"apply", "--dry-run", "a.txt", "--keyboard", "2", "a.kbd",
                                     "--other-version", "--as-is", "--encoding", "utf-8"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->command, KbdtableCommand::kApply);
  EXPECT_EQ(parsed.options->files, (std::vector<std::string>{"a.txt", "a.kbd"}));
  EXPECT_EQ(parsed.options->keyboard, 2);
  EXPECT_TRUE(parsed.options->dry_run);
  EXPECT_TRUE(parsed.options->other_version);
  EXPECT_TRUE(parsed.options->as_is);
  EXPECT_EQ(parsed.options->encoding, TextEncoding::kUtf8);

  parsed = ParseKbdtableCommandLine({"apply", "a.txt", "a.kbd", "--keyboard=1"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  // The three flags are off unless given, and without --encoding the text is in the code page.
  EXPECT_FALSE(parsed.options->dry_run);
  EXPECT_FALSE(parsed.options->other_version);
  EXPECT_FALSE(parsed.options->as_is);
  EXPECT_EQ(parsed.options->encoding, TextEncoding::kCodePage);
}

TEST(KbdtableOptionsTest, ApplyTellsTheKeyboardFromTheLayoutsNameIgnoringCase) {
  // The last part of the layout's path decides, after either kind of slash, and a.txt has no say:
  // drive/WINDOWS/SYSTEM/KBDPO.KBD gives 2. In the last case the name alone would give 1, so the 2
  // can come only from --keyboard.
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

TEST(KbdtableOptionsTest, EditTakesALayoutAndItsConfigurationOrADrive) {
  // Here the layout comes first and the configuration second, the reverse of apply and check. With
  // -o the configuration's name goes to output and not to files; with --drive-c no file is named,
  // so files is empty.
  struct Edit {
    std::vector<std::string> arguments;
    std::vector<std::string> files;
    std::optional<std::string> output;
    std::optional<std::string> drive_c;
    // Told from the name in the first two cases, where KBDSP.KBD gives 1 and kbdpo.kbd gives 2.
    // The others need --keyboard, since neither a.kbd nor a drive tells which layout is meant.
    int keyboard;
  } cases[] = {
      {{"edit", "KBDSP.KBD"}, {"KBDSP.KBD"}, std::nullopt, std::nullopt, 1},
      {{"edit", "kbdpo.kbd", "kbdpo.txt"},
       {"kbdpo.kbd", "kbdpo.txt"},
       std::nullopt,
       std::nullopt,
       2},
      {{"edit", "a.kbd", "-o", "a.txt", "--keyboard", "2"}, {"a.kbd"}, "a.txt", std::nullopt, 2},
      {{"edit", "--drive-c", "drive", "--keyboard", "1"}, {}, std::nullopt, "drive", 1},
      {{"edit", "--keyboard=2", "--drive-c=d", "--other-version"}, {}, std::nullopt, "d", 2},
  };
  for (const Edit& c : cases) {
    ParsedCommandLine parsed = ParseKbdtableCommandLine(c.arguments);
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->command, KbdtableCommand::kEdit);
    EXPECT_EQ(parsed.options->files, c.files);
    EXPECT_EQ(parsed.options->output, c.output);
    EXPECT_EQ(parsed.options->drive_c, c.drive_c);
    EXPECT_EQ(parsed.options->keyboard, c.keyboard);
  }
}

TEST(KbdtableOptionsTest, HelpAndVersionWinOverTheRest) {
  // By itself, show without a layout is an error; with --help the line is accepted, so the request
  // for help has to win before the files are counted.
  EXPECT_EQ(ParseKbdtableCommandLine({"show", "--help"}).options->command, KbdtableCommand::kHelp);
  EXPECT_EQ(ParseKbdtableCommandLine({"--version"}).options->command, KbdtableCommand::kVersion);
}

TEST(KbdtableOptionsTest, AsksForTheHelpOfOneCommandEitherWay) {
  struct Asked {
    std::vector<std::string> arguments;
    // The command the help is about: the word after help, or the command already read when --help
    // comes. So -h show has no topic, as show comes too late. The word help is not a topic in help
    // --help, but it is one in help help.
    std::optional<KbdtableCommand> topic;
  } cases[] = {
      {{"help"}, std::nullopt},
      {{"--help"}, std::nullopt},
      {{"-h", "show"}, std::nullopt},  // nothing after --help is read
      {{"help", "show"}, KbdtableCommand::kShow},
      {{"apply", "--help"}, KbdtableCommand::kApply},
      {{"check", "a.txt", "-h"}, KbdtableCommand::kCheck},
      {{"help", "help"}, KbdtableCommand::kHelp},
      {{"help", "--help"}, std::nullopt},
  };
  for (const Asked& c : cases) {
    ParsedCommandLine parsed = ParseKbdtableCommandLine(c.arguments);
    ASSERT_TRUE(parsed.options) << parsed.error;
    // The command typed does not stay in command: apply --help gives kHelp here and leaves kApply
    // in help_topic.
    EXPECT_EQ(parsed.options->command, KbdtableCommand::kHelp) << c.arguments[0];
    EXPECT_EQ(parsed.options->help_topic, c.topic) << c.arguments[0];
  }
}

TEST(KbdtableOptionsTest, ADashIsAFileAndTheOutputAsTheyAreGiven) {
  // A lone dash is a name and not an option, both among the files and after -o, and the parser
  // hands it on unchanged.
  ParsedCommandLine parsed = ParseKbdtableCommandLine({"export", "-", "-o", "-"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->files, std::vector<std::string>{"-"});
  EXPECT_EQ(parsed.options->output, "-");
  // The spelling ./- has to stay as it is, since it names a real file called - and a bare dash
  // would mean something else.
  parsed = ParseKbdtableCommandLine({"card", "--output=./-", "./-"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->output, "./-");
  // Accepted because of --dry-run, without which a dash as the layout of apply is refused. The
  // keyboard is given because a dash has no name to tell it from.
  parsed = ParseKbdtableCommandLine({"apply", "--dry-run", "--keyboard=1", "a.txt", "-"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->files, (std::vector<std::string>{"a.txt", "-"}));
}

// The names in the option list of a help text: "-o, --output FILE  write..." gives -o and
// --output.
std::set<std::string> ListedOptions(const std::string& help) {
  std::set<std::string> listed;
  std::istringstream lines(help.substr(help.find("\nOptions:\n")));
  for (std::string line; std::getline(lines, line);) {
    // Passes over the heading, the further lines of a long description and other text that does
    // not start with two spaces and a dash.
    if (!line.starts_with("  -")) continue;
    // Cuts the line at the gap before the description. The search starts at 2 to step over the
    // indentation, which is two spaces itself: from 0 it would be found at once and nothing would
    // be left. A line without such a gap is kept whole.
    std::istringstream words(line.substr(0, line.find("  ", 2)));
    for (std::string word; words >> word;) {
      // Words such as FILE are dropped and "-o," loses its comma, so the spellings are stored bare
      // and can be compared with those of the rows.
      if (word.starts_with('-'))
        listed.insert(word.ends_with(',') ? word.substr(0, word.size() - 1) : word);
    }
  }
  return listed;
}

TEST(KbdtableOptionsTest, TheHelpTextsListWhatTheTablesHold) {
  std::string whole = KbdtableUsage();
  std::set<std::string> every_option;
  for (const OptionRow& option : KbdtableOptionRows()) {
    for (std::string_view spelling : OptionSpellings(option)) every_option.emplace(spelling);
  }
  // Comparing whole sets works both ways: it catches an option the help leaves out and one the
  // help lists but no row holds.
  EXPECT_EQ(ListedOptions(whole), every_option);
  for (const CommandRow& command : KbdtableCommandRows()) {
    std::string name(command.name);
    // Looks for the command's usage line here and for its indented entry in the command list next.
    // The space after the name keeps a longer word that begins the same way from passing for it.
    EXPECT_NE(whole.find("kbdtable " + name + " "), std::string::npos) << name;
    EXPECT_NE(whole.find("\n  " + name + " "), std::string::npos) << name;

    std::string own = KbdtableCommandHelp(command.command);
    EXPECT_TRUE(own.starts_with("Usage: kbdtable " + name)) << own;
    EXPECT_EQ(own.find("kbdtable --help"), std::string::npos) << name << ": only its own help";
    std::set<std::string> taken;
    for (const OptionRow* option : UsageOptions(command.command)) {
      for (std::string_view spelling : OptionSpellings(*option)) taken.emplace(spelling);
    }
    // A help text without the heading counts as an empty set, since ListedOptions would throw on
    // it. If the command does take options, taken is not empty and the missing heading still fails
    // the test.
    EXPECT_EQ(own.find("\nOptions:\n") == std::string::npos ? std::set<std::string>{}
                                                            : ListedOptions(own),
              taken)
        << name;
  }
}

// A command line and the whole message expected for it, so rewording a message in the parser means
// changing it here too.
struct WrongLine {
  std::vector<std::string> arguments;
  const char* error;
};

// Has nothing of its own; it makes WrongLine the parameter, so that each row runs as a separate
// test and one failing row does not hide the others.
class WrongCommandLineTest : public ::testing::TestWithParam<WrongLine> {};

TEST_P(WrongCommandLineTest, SaysWhatIsWrong) {
  ParsedCommandLine parsed = ParseKbdtableCommandLine(GetParam().arguments);
  EXPECT_FALSE(parsed.options);
  EXPECT_EQ(parsed.error, GetParam().error);
}

// A missing or unknown value of an option is told without the command's name; an option the
// command does not take is told with it. Some things are right or wrong by what goes with them:
// --keyboard beside a named layout is refused by export, check, undo and how-to-type, but taken by
// apply and edit, which must know the keyboard. A dash is refused for a layout that is rewritten
// or has a history, and when given twice. The lone byte 0xE7 is no UTF-8 character, and ab is two
// characters.
INSTANTIATE_TEST_SUITE_P(
    Lines, WrongCommandLineTest,
    ::testing::Values(
        WrongLine{{},
                  "no command given (show, export, check, card, encode, apply, how-to-type, edit, "
                  "history or undo)"},
        WrongLine{{"list", "a.kbd"}, "unknown command: list"},
        WrongLine{{"show"},
                  "show: no layout given: name its file, or give --drive-c PATH and --keyboard 1 "
                  "(Spanish) or 2 (Portuguese)"},
        WrongLine{{"show", "a.kbd", "b.kbd"}, "show: too many files: b.kbd"},
        WrongLine{{"check", "a.txt", "a.kbd", "c"}, "check: too many files: c"},
        WrongLine{{"show", "a.kbd", "-o", "x.txt"},
                  "show: -o is an option of export, encode, card and edit only"},
        WrongLine{{"encode", "a.txt", "--encoding", "utf-8"},
                  "encode: --encoding is an option of export, check and apply only"},
        WrongLine{{"check", "a.txt", "--as-is"},
                  "check: --as-is is an option of apply and edit only"},
        WrongLine{{"check", "a.txt", "--dry-run"}, "check: --dry-run is an option of apply only"},
        WrongLine{{"export", "a.kbd", "--keyboard=1"},
                  "export: --keyboard picks the layout under --drive-c; a layout file named is "
                  "read as it is, so leave --keyboard out"},
        WrongLine{{"check", "a.txt", "--keyboard=1"},
                  "check: --keyboard picks the layout under --drive-c; a layout file named is "
                  "read as it is, so leave --keyboard out"},
        WrongLine{{"encode", "a.txt", "--keyboard=1"},
                  "encode: --keyboard is an option of show, export, check, card, apply, "
                  "how-to-type, edit, history and undo only"},
        WrongLine{{"apply", "a.txt"},
                  "apply: no layout given: name its file, or give --drive-c PATH and --keyboard "
                  "1 (Spanish) or 2 (Portuguese)"},
        WrongLine{{"apply"}, "apply: no file given"},
        WrongLine{{"apply", "a.txt", "b.kbd", "--drive-c", "d", "--keyboard", "1"},
                  "apply: a layout file and --drive-c given; give one of them"},
        WrongLine{{"check", "a.txt", "b.kbd", "--drive-c", "d", "--keyboard", "1"},
                  "check: a layout file and --drive-c given; give one of them"},
        WrongLine{{"check", "--drive-c", "d"},
                  "check: --drive-c needs --keyboard 1 (Spanish) or 2 (Portuguese), which picks "
                  "the layout file there"},
        WrongLine{{"export", "--drive-c", "d", "--keyboard", "1", "a.kbd"},
                  "export: a layout file and --drive-c given; give one of them"},
        WrongLine{{"encode", "a.txt", "--drive-c", "d"},
                  "encode: --drive-c is an option of show, export, check, card, apply, "
                  "how-to-type, edit, history and undo only"},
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
        WrongLine{{"card"},
                  "card: no layout given: name its file, or give --drive-c PATH and --keyboard 1 "
                  "(Spanish) or 2 (Portuguese)"},
        WrongLine{{"show", "a.kbd", "--codepage"}, "--codepage needs a value: 1252, 850 or 437"},
        WrongLine{{"show", "a.kbd", "--codepage", "1251"},
                  "unknown code page: 1251 (use 1252, 850 or 437)"},
        WrongLine{{"show", "a.kbd", "--verbose"}, "unknown option '--verbose'"},
        WrongLine{{"show", "a.kbd", "--dry-run=yes"}, "unknown option '--dry-run=yes'"},
        WrongLine{{"help", "list"}, "unknown command: list"},
        WrongLine{{"help", "show", "check"}, "help: too many commands: check"},
        WrongLine{{"help", "--codepage", "850"},
                  "help: --codepage is an option of show, export, check, card, encode, apply, "
                  "how-to-type and edit only"},
        WrongLine{{"check", "-", "-"}, "check: standard input (-) can be read only once"},
        WrongLine{{"undo", "-"},
                  "undo: the history is of a layout file where it is, so it cannot be standard "
                  "input (-)"},
        WrongLine{{"history", "-"},
                  "history: the history is of a layout file where it is, so it cannot be "
                  "standard input (-)"},
        WrongLine{{"undo", "a.kbd", "--keyboard", "1"},
                  "undo: --keyboard picks the layout under --drive-c; a layout file named is "
                  "read as it is, so leave --keyboard out"},
        WrongLine{{"undo"},
                  "undo: no layout given: name its file, or give --drive-c PATH and --keyboard 1 "
                  "(Spanish) or 2 (Portuguese)"},
        WrongLine{{"history", "a.kbd", "--force"}, "history: --force is an option of undo only"},
        WrongLine{{"apply", "a.txt", "-", "--keyboard", "1"},
                  "apply: the layout file is rewritten where it is, so it cannot be standard "
                  "input (-) unless with --dry-run"},
        WrongLine{{"export", "a.kbd", "--output"}, "--output needs a file name"},
        WrongLine{{"how-to-type"}, "how-to-type: no character given"},
        WrongLine{{"how-to-type", "ab", "a.kbd"},
                  "how-to-type: 'ab' is 2 characters; give one (an accented letter as one "
                  "character, not a letter and a combining accent)"},
        WrongLine{{"how-to-type", "\xE7", "a.kbd"},
                  "how-to-type: the character is not UTF-8 (byte 0xE7); give it in UTF-8"},
        WrongLine{{"how-to-type", "", "a.kbd"}, "how-to-type: the character is empty; give one"},
        WrongLine{{"how-to-type", "a"},
                  "how-to-type: no layout given: name its file, or give --drive-c PATH and "
                  "--keyboard 1 (Spanish) or 2 (Portuguese)"},
        WrongLine{{"how-to-type", "a", "a.kbd", "--drive-c", "d", "--keyboard", "1"},
                  "how-to-type: a layout file and --drive-c given; give one of them"},
        WrongLine{{"how-to-type", "a", "--drive-c", "d"},
                  "how-to-type: --drive-c needs --keyboard 1 (Spanish) or 2 (Portuguese), which "
                  "picks the layout file there"},
        WrongLine{{"how-to-type", "a", "--keyboard", "2", "a.kbd"},
                  "how-to-type: --keyboard picks the layout under --drive-c; a layout file named "
                  "is read as it is, so leave --keyboard out"},
        WrongLine{{"how-to-type", "a", "--drive-c="}, "--drive-c needs a folder or a disk image"},
        WrongLine{{"show", "a.kbd", "--drive-c", "d"},
                  "show: a layout file and --drive-c given; give one of them"},
        WrongLine{{"edit"},
                  "edit: no layout given: name its file, or give --drive-c PATH and --keyboard 1 "
                  "(Spanish) or 2 (Portuguese)"},
        WrongLine{{"edit", "a.kbd"},
                  "edit: the keyboard cannot be told from the name a.kbd; give --keyboard 1 "
                  "(Spanish) or 2 (Portuguese)"},
        WrongLine{{"edit", "kbdsp.kbd", "a.txt", "-o", "b.txt"},
                  "edit: the configuration is given twice: a.txt, and -o b.txt"},
        WrongLine{{"edit", "--drive-c=d", "--keyboard=1", "-o", "a.txt"},
                  "edit: the configuration is given twice: --drive-c names it, and -o a.txt"},
        WrongLine{{"edit", "--drive-c", "d"},
                  "edit: --drive-c needs --keyboard 1 (Spanish) or 2 (Portuguese), which picks "
                  "the layout file there"},
        WrongLine{{"edit", "--drive-c", "d", "--keyboard", "1", "kbdsp.kbd"},
                  "edit: a layout file and --drive-c given; give one of them"},
        WrongLine{{"edit", "-", "--keyboard", "1"},
                  "edit: the layout file is rewritten where it is, so it cannot be standard "
                  "input (-)"},
        WrongLine{{"edit", "kbdsp.kbd", "-"},
                  "edit: standard output is the editor's screen, so the configuration cannot be "
                  "written there (-)"},
        WrongLine{{"edit", "kbdsp.kbd", "a.txt", "b.txt"}, "edit: too many files: b.txt"}));

}  // namespace
}  // namespace deadkeys
