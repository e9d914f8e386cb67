// The command line of kbdtable: a command (show, export, check, card, encode, apply,
// how-to-type, edit, history, undo, help), its operands and options, or a request for help or the
// version; a wrong command line gives a message instead. One table of the commands and one of the
// options give the parser, the help texts, the manual page's synopsis and option list and the shell
// completions.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/text/code_pages.h"

namespace deadkeys {

enum class KbdtableCommand {
  kHelp,
  kVersion,
  kShow,
  kExport,
  kCheck,
  kCard,
  kEncode,
  kApply,
  kHowToType,
  kEdit,
  kHistory,
  kUndo
};

// How a configuration text is written: the code page's bytes as the program reads them, or
// the UTF-8 draft form for editing.
enum class TextEncoding { kCodePage, kUtf8 };

struct KbdtableOptions {
  KbdtableCommand command = KbdtableCommand::kHelp;
  std::vector<std::string> files;     // the command's operands, in order
  std::optional<std::string> output;  // export's, encode's and card's -o; edit's configuration
  std::optional<std::string> title;   // card's --title
  CodePage code_page = CodePage::kWindows1252;
  TextEncoding encoding = TextEncoding::kCodePage;  // export's output, check's and apply's input
  std::optional<int> keyboard;                      // --keyboard: 1 or 2
  // --drive-c: the folder that stands for drive C, where the layout of --keyboard is read in
  // place of a layout file named on the command line.
  std::optional<std::string> drive_c;
  char32_t character = 0;      // how-to-type's CHAR
  bool dry_run = false;        // apply's --dry-run
  bool other_version = false;  // apply's and edit's --other-version
  bool as_is = false;          // apply's and edit's --as-is
  bool force = false;          // undo's --force
  bool no_history = false;     // --no-history: a rewrite keeps no copy of the old file
  // With kHelp: the command whose help is asked for; none for the whole help.
  std::optional<KbdtableCommand> help_topic;
};

// The operand that stands for standard input where a file is read, and for standard output
// where one is written; a file of that name is reached as ./-.
inline constexpr std::string_view kStandardStream = "-";

// A row of the command table.
struct CommandRow {
  KbdtableCommand command;
  std::string_view name;
  // The operands as the usage shows them; a bracketed one may be left out. An operand whose
  // name starts with FILE is a file, COMMAND a command's name, CHAR a character.
  std::string_view operands;
  std::string_view summary;  // a phrase, lower case, no full stop
};

// What an option's value is.
enum class OptionValue {
  kNone,    // a flag
  kFile,    // a file name
  kText,    // any text
  kChoice,  // one of the option's choices
};

// A row of the option table.
struct OptionRow {
  std::string_view name = {};   // the spelling the messages use: "--codepage", "-o"
  std::string_view alias = {};  // another spelling ("--output", "-h"), or none
  OptionValue value = OptionValue::kNone;
  // What the value stands for in the usage ("CP"); none for a choice shows the choices.
  std::string_view placeholder = {};
  // The values a choice takes, as the usage, the messages and the completions list them.
  std::vector<std::string> (*choices)() = nullptr;
  // The commands that take it, in the order a message names them; none: every command but
  // help.
  std::vector<KbdtableCommand> commands = {};
  std::string_view help = {};     // a phrase, lower case, no full stop
  std::string_view details = {};  // more for the manual page, in sentences; may be empty
  // What the option gives; the reason when its value cannot be used.
  std::optional<std::string> (*set)(KbdtableOptions& options, std::string_view value) = nullptr;
  // For --help and --version, which set nothing: what the command line then asks for,
  // whatever else it holds.
  std::optional<KbdtableCommand> ends_with = std::nullopt;
};

std::span<const CommandRow> KbdtableCommandRows();
std::span<const OptionRow> KbdtableOptionRows();

// The row of a command; none for the version, which is no command.
const CommandRow* CommandRowOf(KbdtableCommand command);
// Whether the option is one of the command's.
bool TakesOption(const OptionRow& option, KbdtableCommand command);
// The choices of an option whose value has them, else none.
std::vector<std::string> ChoicesOf(const OptionRow& option);
// "CP", or the choices as "1|2"; empty for a flag.
std::string ValueShown(const OptionRow& option);
// A fixed value (a choice) is shown as it is typed, a placeholder as a name to replace.
bool ShowsLiteralValue(const OptionRow& option);

// "export", "export and check", "export, encode and card".
std::string JoinedWithAnd(const std::vector<std::string>& words);
// The option's spellings, the short one first: "-o", "--output".
std::vector<std::string_view> OptionSpellings(const OptionRow& option);
// Its help with the commands that take it when not all do: "... (export and check)".
std::string OptionHelp(const OptionRow& option);
// The options a command's usage shows, in table order.
std::vector<const OptionRow*> UsageOptions(KbdtableCommand command);
// The operands of a command's usage: "FILE.txt", "[FILE.kbd]".
std::vector<std::string_view> OperandWords(const CommandRow& command);
// Whether an operand (bracketed or not) names a file, or a command.
bool IsFileOperand(std::string_view operand);
bool IsCommandOperand(std::string_view operand);

struct ParsedCommandLine {
  std::optional<KbdtableOptions> options;
  std::string error;  // when options is empty: what is wrong, one line
  // When the error is apply's keyboard, which its layout's name does not tell: the rest of the
  // command line, so that the files can be looked at first (two files given the wrong way
  // round are the cause to name).
  std::optional<KbdtableOptions> untold_keyboard;
};

// arguments holds what follows the program name.
ParsedCommandLine ParseKbdtableCommandLine(const std::vector<std::string>& arguments);

// apply given a layout file (it starts with "DS") where the configuration should be.
std::string SwappedFilesProblem(std::string_view configuration_path);

// The text of --help.
std::string KbdtableUsage();
// The help of one command: its usage, what it does and its options.
std::string KbdtableCommandHelp(KbdtableCommand command);

}  // namespace deadkeys
