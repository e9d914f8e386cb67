/*
 * Turns kbdtable's arguments into options or a one-line error, and holds the help text.
 * ParseKbdtableCommandLine walks the arguments once, taking the first operand as the command and
 * later ones as files, and stops at the first fault. CheckOperands then judges the whole, since
 * options may stand before the command they belong to. Help and version return at once and skip
 * that check.
 */
#include "table/kbdtable_options.h"

namespace deadkeys {

namespace {

// Matches exact, lower-case words; help and version are not among them, as they are reached
// through options.
std::optional<KbdtableCommand> ParseCommand(const std::string& word) {
  if (word == "show") return KbdtableCommand::kShow;
  if (word == "export") return KbdtableCommand::kExport;
  if (word == "check") return KbdtableCommand::kCheck;
  if (word == "card") return KbdtableCommand::kCard;
  return std::nullopt;
}

ParsedCommandLine Wrong(const std::string& error) { return {std::nullopt, error}; }

// The operands each command takes, fewest and most.
std::pair<std::size_t, std::size_t> OperandRange(KbdtableCommand command) {
  return command == KbdtableCommand::kCheck ? std::pair<std::size_t, std::size_t>{1, 2}
                                            : std::pair<std::size_t, std::size_t>{1, 1};
}

// The reverse of ParseCommand, used to begin error messages; a new command needs a line in both.
std::string CommandName(KbdtableCommand command) {
  switch (command) {
    case KbdtableCommand::kShow: return "show";
    case KbdtableCommand::kExport: return "export";
    case KbdtableCommand::kCheck: return "check";
    case KbdtableCommand::kCard: return "card";
    default: return "";
  }
}

ParsedCommandLine CheckOperands(KbdtableOptions options, bool command_given) {
  if (!command_given) return Wrong("no command given (show, export, check or card)");
  auto [fewest, most] = OperandRange(options.command);
  std::string name = CommandName(options.command);
  if (options.files.size() < fewest) return Wrong(name + ": no file given");
  // The last file is named, not the first one too many: check a b c d names d, though c already
  // exceeds its two.
  if (options.files.size() > most) return Wrong(name + ": too many files: " + options.files.back());
  bool writes_a_file =
      options.command == KbdtableCommand::kExport || options.command == KbdtableCommand::kCard;
  if (options.output && !writes_a_file) return Wrong(name + ": -o is an option of export and card");
  if (options.title && options.command != KbdtableCommand::kCard) {
    return Wrong(name + ": --title is an option of card only");
  }
  return {options, ""};
}

}  // namespace

ParsedCommandLine ParseKbdtableCommandLine(const std::vector<std::string>& arguments) {
  KbdtableOptions options;
  bool command_given = false;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // The size test makes a lone - and an empty argument operands. After -- everything is one,
    // even a word that begins with -.
    bool is_option = !options_ended && argument.size() > 1 && argument[0] == '-';
    if (!is_option) {
      if (command_given) {
        options.files.push_back(argument);
        continue;
      }
      std::optional<KbdtableCommand> command = ParseCommand(argument);
      if (!command) return Wrong("unknown command: " + argument);
      options.command = *command;
      command_given = true;
      continue;
    }
    if (argument == "--") {
      options_ended = true;
    } else if (argument == "--help" || argument == "-h") {
      // Returns before the rest is looked at, so show --help needs no file; a fault further left
      // has already been reported.
      return {KbdtableOptions{KbdtableCommand::kHelp, {}, {}, {}}, ""};
    } else if (argument == "--version") {
      return {KbdtableOptions{KbdtableCommand::kVersion, {}, {}, {}}, ""};
    } else if (argument == "--codepage" || argument.starts_with("--codepage=")) {
      std::string value;
      if (argument == "--codepage") {
        // Tested before ++i, which would otherwise step past the last argument. The next word is
        // taken as the value even if it begins with -.
        if (i + 1 == arguments.size()) return Wrong("--codepage needs a value: 1252, 850 or 437");
        value = arguments[++i];
      } else {
        value = argument.substr(std::string("--codepage=").size());
      }
      std::optional<CodePage> code_page = ParseCodePage(value);
      if (!code_page) return Wrong("unknown code page: " + value + " (use 1252, 850 or 437)");
      options.code_page = *code_page;
    } else if (argument == "-o" || argument == "--output") {
      if (i + 1 == arguments.size()) return Wrong(argument + " needs a file name");
      // A repeated option overwrites the earlier value. The form --output=F is not taken and ends
      // as an unknown option.
      options.output = arguments[++i];
    } else if (argument == "--title" || argument.starts_with("--title=")) {
      if (argument == "--title" && i + 1 == arguments.size()) return Wrong("--title needs a text");
      // 8 is the length of --title=. With nothing after the = the title is empty but still counts
      // as given, so CheckOperands refuses it for other commands too.
      options.title = argument == "--title" ? arguments[++i] : argument.substr(8);
    } else {
      return Wrong("unknown option: " + argument);
    }
  }
  return CheckOperands(options, command_given);
}

// The options, code pages and default named here repeat what the parser and KbdtableOptions hold,
// so they have to be changed along with them.
std::string KbdtableUsage() {
  return "Usage: kbdtable show [--codepage CP] FILE.kbd\n"
         "       kbdtable export [--codepage CP] FILE.kbd [-o FILE.txt]\n"
         "       kbdtable check [--codepage CP] FILE.txt [FILE.kbd]\n"
         "       kbdtable card [--codepage CP] [--title TEXT] FILE.kbd [-o FILE.html]\n"
         "       kbdtable --help | --version\n"
         "\n"
         "Shows, exports and checks the dead-key composition tables that deadkeys writes into\n"
         "the Spanish and Portuguese keyboard layout files (kbdsp.kbd, kbdpo.kbd).\n"
         "\n"
         "  show    the layout file's facts and its table, one block per dead key\n"
         "  export  the ten-line configuration from which deadkeys rebuilds the table\n"
         "          (to standard output, or to FILE.txt with -o)\n"
         "  check   a configuration's problems, line by line, without writing anything;\n"
         "          with a layout file, also what a rewrite would change\n"
         "  card    the table as one printable HTML page, a panel per dead key\n"
         "          (to standard output, or to FILE.html with -o)\n"
         "\n"
         "  --codepage CP   show characters through code page 1252 (the default), 850 or 437\n"
         "  -o, --output F  write the exported configuration or the card to F\n"
         "  --title TEXT    head the card with TEXT instead of the file name\n"
         "\n"
         "Exit status: 0 when nothing is wrong, 1 when problems were found or a file cannot\n"
         "be read or written, 2 for a wrong command line.\n";
}

}  // namespace deadkeys
