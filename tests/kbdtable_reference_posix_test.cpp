// What is made from kbdtable's tables, held to them: the committed manual page, and the bash
// and zsh completions run in the real shells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kbdtable/kbdtable_options.h"
#include "kbdtable/kbdtable_reference.h"

namespace deadkeys {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, because the iterators then stand at the
// end from the start. Callers therefore have to check for text they rely on.
std::string ReadWhole(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The stream is a temporary, so it is flushed and closed when the statement ends. The file is thus
// complete before a shell started afterwards reads it.
void WriteWhole(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// What a command prints on its standard output; empty when it cannot run.
std::string Output(const std::string& command) {
  std::string out;
  // popen hands the command to a shell, which is why callers can write redirections such as 2>&1
  // and have to quote their paths.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      out.append(buffer, got);
    // The exit status is dropped here. A caller that needs it must turn it into text, as the zsh
    // syntax check does with "&& echo ok".
    pclose(pipe);
  }
  return out;
}

// Empty lines in the middle are kept, but a final line feed adds none: "a\n\nb\n" gives "a", ""
// and "b". The bash test relies on this to match answers to queries by position.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The spellings are copied into owned strings, so that the sets can be merged and compared with
// words read back from a shell.
std::set<std::string> Spellings(const OptionRow& option) {
  std::set<std::string> spellings;
  for (std::string_view spelling : OptionSpellings(option)) spellings.emplace(spelling);
  return spellings;
}

// The options a completion offers after a command: its own, and --help.
std::set<std::string> OfferedAfter(const CommandRow& command) {
  std::set<std::string> offered;
  for (const OptionRow& option : KbdtableOptionRows()) {
    // An option that has ends_with is counted only if it ends with the help command; any other
    // option of that kind is left out. For the rest, TakesOption decides.
    bool own = option.ends_with ? *option.ends_with == KbdtableCommand::kHelp
                                : TakesOption(option, command.command);
    if (own) offered.merge(Spellings(option));
  }
  return offered;
}

std::set<std::string> CommandNames() {
  std::set<std::string> names;
  for (const CommandRow& command : KbdtableCommandRows()) names.emplace(command.name);
  return names;
}

// Gives each test a scratch folder of its own, emptied before and removed after. The test's name
// is part of the path, so tests of this fixture running at the same time do not share one.
class KbdtableReferenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() /
        ("kbdtable_reference_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed may have left its folder behind, and old files there would show up
    // among the completions.
    fs::remove_all(folder_);
    // "files" is kept apart from the generated scripts, so that a completed file name can only be
    // one the test put there.
    fs::create_directories(folder_ / "files");
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
};

TEST_F(KbdtableReferenceTest, TheManualPageHasTheTablesSynopsisAndOptions) {
  const char* sample = std::getenv("DEADKEYS_SAMPLE_DIR");
  // Stops here when the variable is unset, since a path cannot be built from a null pointer.
  ASSERT_NE(sample, nullptr);
  std::string page = ReadWhole(fs::path(sample) / ".." / "doc" / "kbdtable.1");
  // A page that could not be read is empty and stops here, before it is compared with anything.
  ASSERT_NE(page.find(".SH OPTIONS\n"), std::string::npos);
  // Putting the tables into a page that already has them must change nothing, so any difference
  // means that the page and the tables have drifted apart.
  EXPECT_EQ(ManPageWithTables(page), page)
      << "doc/kbdtable.1 is not what the tables give: run ninja -C build kbdtable_man";
  // The commands' own entries are written by hand: each needs one.
  for (const CommandRow& command : KbdtableCommandRows()) {
    std::string typed;  // its hyphens as minus signs, so that a copied name runs
    for (char c : command.name) typed += c == '-' ? std::string("\\-") : std::string(1, c);
    // The line feed in front ties the match to the start of a line, and the space behind it keeps
    // a name from matching a longer one that begins with it.
    EXPECT_NE(page.find("\n.BI " + typed + " "), std::string::npos)
        << command.name << " has no entry under COMMANDS";
  }
}

TEST_F(KbdtableReferenceTest, BashCompletesTheTablesCommandsOptionsAndValues) {
  WriteWhole(folder_ / "kbdtable.bash", BashCompletion());
  WriteWhole(folder_ / "files" / "a.kbd", "");
  WriteWhole(folder_ / "files" / "b.txt", "");

  // Each query: the words on the line, the last one being completed, and what it must offer.
  std::vector<std::pair<std::vector<std::string>, std::set<std::string>>> queries = {
      {{""}, CommandNames()},
      {{"--codepage", "850", ""}, CommandNames()},  // a value is not the command
      {{"--codepage", "=", "850", "s"}, {"show"}},
      {{"show", ""}, {"a.kbd", "b.txt"}},
      {{"help", ""}, CommandNames()},
      {{"export", "a.kbd", "-o", "b"}, {"b.txt"}},
      {{"card", "--title", ""}, {}},  // a text, not a file
  };
  std::set<std::string> every_option;
  for (const OptionRow& option : KbdtableOptionRows()) every_option.merge(Spellings(option));
  // With no command on the line yet, a lone hyphen must bring every spelling of every option.
  queries.push_back({{"-"}, every_option});
  for (const CommandRow& command : KbdtableCommandRows()) {
    queries.push_back({{std::string(command.name), "-"}, OfferedAfter(command)});
  }
  for (const OptionRow& option : KbdtableOptionRows()) {
    if (option.value != OptionValue::kChoice) continue;
    std::vector<std::string> choices = ChoicesOf(option);
    std::set<std::string> expected(choices.begin(), choices.end());
    for (std::string_view spelling : OptionSpellings(option)) {
      queries.push_back({{std::string(spelling), ""}, expected});
      // Bash by default breaks words at "=", so "--codepage=" reaches the function as two words
      // with an empty one after them. The short spellings are tried only with a separate value.
      if (spelling.starts_with("--"))
        queries.push_back({{std::string(spelling), "=", ""}, expected});
    }
  }

  // The script loads the completion, enters the folder of sample files and defines q, which plays
  // one press of Tab. Index 0 holds the program's name, so the last of n arguments is at index n:
  // q 'show' '' sets COMP_CWORD to 2, the empty word.
  std::string script = "source '" + (folder_ / "kbdtable.bash").string() +
                       "'\n"
                       "cd '" +
                       (folder_ / "files").string() +
                       "'\n"
                       "q() {\n"
                       "  COMP_WORDS=(kbdtable \"$@\"); COMP_CWORD=$#; COMPREPLY=()\n"
                       "  _kbdtable\n"
                       "  printf '%s ' \"${COMPREPLY[@]}\"; echo\n"
                       "}\n";
  for (const auto& [words, expected] : queries) {
    script += "q";
    // The quotes keep empty words as arguments. A word that itself holds a single quote would
    // break the script.
    for (const std::string& word : words) script += " '" + word + "'";
    script += "\n";
  }
  WriteWhole(folder_ / "queries.bash", script);
  // The user's startup files are kept out, and error output is mixed in so that a complaint from
  // bash disturbs the answers instead of going unseen.
  std::vector<std::string> answers =
      Lines(Output("bash --norc --noprofile '" + (folder_ / "queries.bash").string() + "' 2>&1"));
  // Each q prints exactly one line, even when nothing is offered, so answer i belongs to query i.
  // The count has to be right before the loop indexes by it.
  ASSERT_EQ(answers.size(), queries.size())
      << Output("bash '" + (folder_ / "queries.bash").string() + "' 2>&1");
  for (std::size_t i = 0; i < queries.size(); ++i) {
    std::istringstream words(answers[i]);
    std::set<std::string> offered;
    // A set, so neither the order of the offers nor a repeated one matters.
    for (std::string word; words >> word;) offered.insert(word);
    std::string line;
    for (const std::string& word : queries[i].first) line += " " + word;
    EXPECT_EQ(offered, queries[i].second) << "kbdtable" << line;
  }
}

TEST_F(KbdtableReferenceTest, ZshCompletesTheTablesCommandsOptionsAndOperands) {
  if (Output("command -v zsh").empty()) GTEST_SKIP() << "zsh is not installed";
  fs::path function = folder_ / "_kbdtable";
  WriteWhole(function, ZshCompletion());
  // With -n zsh only parses the file. A syntax error gives a message and no "ok", so either way
  // the text differs.
  EXPECT_EQ(Output("zsh -n '" + function.string() + "' 2>&1 && echo ok"), "ok\n");

  // The completion system's functions stand in for themselves: the first _arguments call
  // names the command that is on the line, the others print the argument forms they are given.
  std::string script =
      "_arguments() {\n"
      "  if [[ $1 == -C ]]; then\n"
      "    if [[ -n $ON_LINE ]]; then state=argument; line=($ON_LINE); else state=command; fi\n"
      "    return 1\n"
      "  fi\n"
      "  print -rl -- \"$@\"\n"
      "}\n"
      "_describe() { print -rl -- \"${(@P)4}\"; }\n"
      "ON_LINE=; source '" +
      function.string() + "'\n";
  for (const CommandRow& command : KbdtableCommandRows()) {
    script += "print -r -- '== " + std::string(command.name) +
              "'; ON_LINE=" + std::string(command.name) + " _kbdtable\n";
  }
  WriteWhole(folder_ / "queries.zsh", script);
  std::vector<std::string> lines =
      Lines(Output("zsh -f '" + (folder_ / "queries.zsh").string() + "' 2>&1"));

  std::set<std::string> described;
  std::map<std::string, std::set<std::string>> options;
  std::map<std::string, int> operands;
  std::string command;
  for (const std::string& line : lines) {
    if (line.starts_with("== ")) {
      command = line.substr(3);
    } else if (command.empty()) {
      // Before the first header come the command descriptions, "name:text", printed when the file
      // was sourced with ON_LINE empty. A line without a colon goes in whole, so an error message
      // fails the comparison.
      described.insert(line.substr(0, line.find(':')));
    } else if (line.starts_with(":")) {
      ++operands[command];
    } else {
      // "(-o --output)--output=[help]:FILE:_files" names --output.
      std::size_t start = line.starts_with("(") ? line.find(')') + 1 : 0;
      // In the example above, the closing parenthesis is at 12, so start is 13; "=" is at 21, and
      // the 8 characters between are "--output". With neither "=" nor "[", the rest of the line is
      // taken.
      std::size_t end = line.find_first_of("=[", start);
      options[command].insert(line.substr(start, end - start));
    }
  }
  EXPECT_EQ(described, CommandNames());
  for (const CommandRow& row : KbdtableCommandRows()) {
    std::string name(row.name);
    // A command that printed nothing gets an empty set here, and a zero below, and so is still
    // compared.
    EXPECT_EQ(options[name], OfferedAfter(row)) << name;
    EXPECT_EQ(operands[name], static_cast<int>(OperandWords(row).size())) << name;
  }
}

}  // namespace
}  // namespace deadkeys
