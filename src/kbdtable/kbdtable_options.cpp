#include "kbdtable/kbdtable_options.h"

#include <algorithm>

#include "layout/known_layouts.h"

namespace deadkeys {

namespace {

std::optional<KbdtableCommand> ParseCommand(const std::string& word) {
  if (word == "show") return KbdtableCommand::kShow;
  if (word == "export") return KbdtableCommand::kExport;
  if (word == "check") return KbdtableCommand::kCheck;
  if (word == "card") return KbdtableCommand::kCard;
  if (word == "encode") return KbdtableCommand::kEncode;
  if (word == "apply") return KbdtableCommand::kApply;
  return std::nullopt;
}

ParsedCommandLine Wrong(const std::string& error) { return {std::nullopt, error}; }

// The operands each command takes, fewest and most.
std::pair<std::size_t, std::size_t> OperandRange(KbdtableCommand command) {
  if (command == KbdtableCommand::kCheck) return {1, 2};
  if (command == KbdtableCommand::kApply) return {2, 2};
  return {1, 1};
}

// The options that only some commands take, and which.
struct OwnedOption {
  std::string name;
  std::vector<KbdtableCommand> commands;
  std::string owners;
};

const std::vector<OwnedOption>& OwnedOptions() {
  using enum KbdtableCommand;
  static const std::vector<OwnedOption> options = {
      {"-o", {kExport, kEncode, kCard}, "export, encode and card"},
      {"--title", {kCard}, "card"},
      {"--encoding", {kExport, kCheck}, "export and check"},
      {"--keyboard", {kApply}, "apply"},
      {"--dry-run", {kApply}, "apply"},
      {"--other-version", {kApply}, "apply"},
  };
  return options;
}

std::string CommandName(KbdtableCommand command) {
  switch (command) {
    case KbdtableCommand::kShow:
      return "show";
    case KbdtableCommand::kExport:
      return "export";
    case KbdtableCommand::kCheck:
      return "check";
    case KbdtableCommand::kCard:
      return "card";
    case KbdtableCommand::kEncode:
      return "encode";
    case KbdtableCommand::kApply:
      return "apply";
    default:
      return "";
  }
}

// "1 (Spanish) or 2 (Portuguese)".
std::string KeyboardChoices() {
  std::string choices;
  for (const KnownLayout& layout : kKnownLayouts) {
    if (!choices.empty()) choices += &layout == &kKnownLayouts.back() ? " or " : ", ";
    choices += std::to_string(layout.choice) + " (" + layout.name + ")";
  }
  return choices;
}

ParsedCommandLine CheckOperands(KbdtableOptions options, bool command_given,
                                const std::vector<std::string>& given) {
  if (!command_given) return Wrong("no command given (show, export, check, card, encode or apply)");
  auto [fewest, most] = OperandRange(options.command);
  std::string name = CommandName(options.command);
  for (const OwnedOption& owned : OwnedOptions()) {
    bool taken = std::find(owned.commands.begin(), owned.commands.end(), options.command) !=
                 owned.commands.end();
    if (!taken && std::find(given.begin(), given.end(), owned.name) != given.end()) {
      return Wrong(name + ": " + owned.name + " is an option of " + owned.owners + " only");
    }
  }
  if (options.files.size() < fewest) {
    return Wrong(name + (most == 2 && fewest == 2 ? ": needs two files" : ": no file given"));
  }
  if (options.files.size() > most) return Wrong(name + ": too many files: " + options.files.back());
  if (options.command == KbdtableCommand::kApply && !options.keyboard) {
    if (const KnownLayout* named = KnownLayoutForFileName(options.files[1])) {
      options.keyboard = named->choice;
    } else {
      return Wrong("apply: the keyboard cannot be told from the name " + options.files[1] +
                   "; give --keyboard " + KeyboardChoices());
    }
  }
  return {std::move(options), ""};
}

KbdtableOptions Only(KbdtableCommand command) {
  KbdtableOptions options;
  options.command = command;
  return options;
}

struct Value {
  bool given = false;
  std::string text;
};

// The value of "NAME VALUE" or "NAME=VALUE" when arguments[i] is that option (i then moves past
// the value); none when it is another.
std::optional<Value> OptionValue(const std::vector<std::string>& arguments, std::size_t& i,
                                 const std::string& name) {
  const std::string& argument = arguments[i];
  if (argument.starts_with(name + "=")) return Value{true, argument.substr(name.size() + 1)};
  if (argument != name) return std::nullopt;
  if (i + 1 == arguments.size()) return Value{};
  return Value{true, arguments[++i]};
}

}  // namespace

ParsedCommandLine ParseKbdtableCommandLine(const std::vector<std::string>& arguments) {
  KbdtableOptions options;
  bool command_given = false;
  bool options_ended = false;
  std::vector<std::string> given;  // the owned options met, by name
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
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
      return {Only(KbdtableCommand::kHelp), ""};
    } else if (argument == "--version") {
      return {Only(KbdtableCommand::kVersion), ""};
    } else if (std::optional<Value> value = OptionValue(arguments, i, "--codepage")) {
      if (!value->given) return Wrong("--codepage needs a value: 1252, 850 or 437");
      std::optional<CodePage> code_page = ParseCodePage(value->text);
      if (!code_page) return Wrong("unknown code page: " + value->text + " (use 1252, 850 or 437)");
      options.code_page = *code_page;
    } else if (argument == "-o" || argument == "--output") {
      if (i + 1 == arguments.size()) return Wrong(argument + " needs a file name");
      options.output = arguments[++i];
      given.push_back("-o");
    } else if (argument == "--title" || argument.starts_with("--title=")) {
      if (argument == "--title" && i + 1 == arguments.size()) return Wrong("--title needs a text");
      options.title = argument == "--title" ? arguments[++i] : argument.substr(8);
      given.push_back("--title");
    } else if (std::optional<Value> value = OptionValue(arguments, i, "--encoding")) {
      if (!value->given) return Wrong("--encoding needs a value: utf-8");
      if (value->text != "utf-8" && value->text != "UTF-8" && value->text != "utf8") {
        return Wrong("unknown encoding: " + value->text + " (use utf-8)");
      }
      options.encoding = TextEncoding::kUtf8;
      given.push_back("--encoding");
    } else if (std::optional<Value> value = OptionValue(arguments, i, "--keyboard")) {
      if (!value->given) return Wrong("--keyboard needs a value: 1 or 2");
      const KnownLayout* chosen = nullptr;
      for (const KnownLayout& layout : kKnownLayouts) {
        if (value->text == std::to_string(layout.choice)) chosen = &layout;
      }
      if (!chosen) {
        return Wrong("unknown keyboard: " + value->text + "; use " + KeyboardChoices());
      }
      options.keyboard = chosen->choice;
      given.push_back("--keyboard");
    } else if (argument == "--dry-run") {
      options.dry_run = true;
      given.push_back(argument);
    } else if (argument == "--other-version") {
      options.other_version = true;
      given.push_back(argument);
    } else {
      return Wrong("unknown option: " + argument);
    }
  }
  return CheckOperands(std::move(options), command_given, given);
}

std::string KbdtableUsage() {
  return "Usage: kbdtable show [--codepage CP] FILE.kbd\n"
         "       kbdtable export [--codepage CP] [--encoding utf-8] FILE.kbd [-o FILE.txt]\n"
         "       kbdtable check [--codepage CP] [--encoding utf-8] FILE.txt [FILE.kbd]\n"
         "       kbdtable card [--codepage CP] [--title TEXT] FILE.kbd [-o FILE.html]\n"
         "       kbdtable encode [--codepage CP] FILE.utf8.txt [-o FILE.txt]\n"
         "       kbdtable apply [--keyboard 1|2] [--dry-run] [--other-version]\n"
         "                      FILE.txt FILE.kbd\n"
         "       kbdtable --help | --version\n"
         "\n"
         "Shows, exports, checks, prints and applies the dead-key composition tables that\n"
         "deadkeys writes into the Spanish and Portuguese keyboard layout files (kbdsp.kbd,\n"
         "kbdpo.kbd).\n"
         "\n"
         "  show    the layout file's facts and its table, one block per dead key\n"
         "  export  the ten-line configuration from which deadkeys rebuilds the table\n"
         "          (to standard output, or to FILE.txt with -o)\n"
         "  check   a configuration's problems, line by line, without writing anything;\n"
         "          with a layout file, also what a rewrite would change\n"
         "  card    the table as one printable HTML page, a panel per dead key\n"
         "          (to standard output, or to FILE.html with -o)\n"
         "  encode  a UTF-8 draft turned into the configuration bytes deadkeys reads\n"
         "  apply   the rewrite deadkeys makes, without its dialogue\n"
         "\n"
         "  --codepage CP     characters through code page 1252 (the default), 850 or 437\n"
         "  --encoding utf-8  export a UTF-8 draft for editing, or check one: each byte as its\n"
         "                    character, \\xHH for undefined and control bytes, \\\\ for a\n"
         "                    backslash, LF line ends\n"
         "  -o, --output F    write the configuration or the card to F (export, encode, card)\n"
         "  --title TEXT      head the card with TEXT instead of the file name\n"
         "  --keyboard 1|2    the layout apply writes for: 1 Spanish, 2 Portuguese (needed\n"
         "                    when the layout file is not named kbdsp.kbd or kbdpo.kbd)\n"
         "  --dry-run         show what apply would change and write nothing\n"
         "  --other-version   apply even when the table does not start where the keyboard's\n"
         "                    layout has it\n"
         "\n"
         "Exit status: 0 when nothing is wrong, 1 when problems were found, a rewrite was\n"
         "refused or a file cannot be read or written, 2 for a wrong command line.\n";
}

}  // namespace deadkeys
