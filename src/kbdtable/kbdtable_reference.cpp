/*
 * Turns rows of the command and option tables into shell and roff text by joining strings. Small
 * helpers each make one fragment from a row, escaped for the place it goes to, and BashCompletion,
 * ZshCompletion and ManPageWithTables put the fragments in table order between fixed pieces of
 * script or page. Both completions ask Offered which options fit a command, while the manual's
 * synopsis takes its shorter list from UsageOptions. Nothing is kept between calls.
 */
#include "kbdtable/kbdtable_reference.h"

#include <algorithm>
#include <vector>

#include "kbdtable/kbdtable_options.h"
#include "services/text/ascii.h"

namespace deadkeys {

namespace {

// The space goes before a word once something has been joined, so an empty list gives an empty
// text. Words are not quoted here: one with a space in it would reach the shell as two.
std::string SpaceSeparated(const std::vector<std::string>& words) {
  std::string joined;
  for (const std::string& word : words) joined += (joined.empty() ? "" : " ") + word;
  return joined;
}

std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  for (const CommandRow& command : KbdtableCommandRows()) names.emplace_back(command.name);
  return names;
}

// Whether a completion offers the option after the command: the command's own options, and
// --help; with no command yet, every option.
bool Offered(const OptionRow& option, const CommandRow* command) {
  if (!command) return true;
  // Tested before TakesOption, so an option that ends the run is not looked up among the command's
  // own: after a command the one for kHelp is offered and another, such as --version, is not.
  if (option.ends_with) return option.ends_with == KbdtableCommand::kHelp;
  return TakesOption(option, command->command);
}

// A null command stands for none typed yet and gives the spellings of the whole table.
std::vector<std::string> SpellingsFor(const CommandRow* command) {
  std::vector<std::string> spellings;
  for (const OptionRow& option : KbdtableOptionRows()) {
    if (!Offered(option, command)) continue;
    for (std::string_view spelling : OptionSpellings(option)) spellings.emplace_back(spelling);
  }
  return spellings;
}

// False for a command without operands, which BashCompletion then gives an empty reply instead of
// file names.
bool NamesFiles(const CommandRow& command) {
  std::vector<std::string_view> operands = OperandWords(command);
  return std::any_of(operands.begin(), operands.end(), IsFileOperand);
}

bool NamesCommands(const CommandRow& command) {
  std::vector<std::string_view> operands = OperandWords(command);
  return std::any_of(operands.begin(), operands.end(), IsCommandOperand);
}

// "$cur" is left for bash to expand when the completion runs. The words stand unescaped inside
// double quotes, so they must hold no quote, dollar sign or space. mapfile takes one candidate per
// line, without the splitting and globbing of an unquoted $(...).
std::string BashWords(const std::vector<std::string>& words) {
  return "mapfile -t COMPREPLY < <(compgen -W \"" + SpaceSeparated(words) + "\" -- \"$cur\")";
}

// Reading by lines keeps a file name with spaces whole, and the filenames option has bash quote it
// and mark folders with a slash. An error from compopt is hidden, and the names are still offered.
constexpr std::string_view kBashFiles =
    "compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")";

// A text between single quotes in zsh.
std::string ZshQuoted(std::string_view text) {
  std::string quoted = "'";
  // A single quote cannot be escaped within single quotes, so the text is closed, an escaped quote
  // added, and the text opened again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A description between the brackets of an _arguments form, or (colons too escaped) a
// message or a _describe entry's name.
std::string ZshDescription(std::string_view text, bool in_brackets = true) {
  std::string escaped;
  for (char c : text) {
    // Outside brackets a colon separates the fields of a form, so "a:b" must become "a\:b"; inside
    // them it is plain text and stays.
    if (c == '[' || c == ']' || c == '\\' || (c == ':' && !in_brackets)) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// ":CP:(1252 850 437)", or nothing for a flag.
std::string ZshValue(const OptionRow& option) {
  std::string message = ZshDescription(ValueShown(option), false);
  switch (option.value) {
    case OptionValue::kNone:
      return "";
    case OptionValue::kFile:
      return ":" + message + ":_files";
    // The empty action after the last colon has zsh show the message and suggest nothing.
    case OptionValue::kText:
      return ":" + message + ":";
    case OptionValue::kChoice:
      return ":" + message + ":(" + SpaceSeparated(ChoicesOf(option)) + ")";
  }
  return "";
}

// One _arguments form per spelling; the spellings of one option exclude each other, and
// --help and --version everything.
std::vector<std::string> ZshOptionForms(const OptionRow& option) {
  std::vector<std::string_view> spellings = OptionSpellings(option);
  std::string excluded;
  if (option.ends_with) {
    // In _arguments "-" stands for the options and "*" for the remaining arguments, so nothing
    // more is offered once such an option is typed.
    excluded = "(- *)";
  } else if (spellings.size() > 1) {
    excluded = "(";
    for (std::string_view spelling : spellings) {
      // The size is 1 while only the bracket is there, so the first spelling gets no space before
      // it: -a and --all give "(-a --all)".
      excluded += (excluded.size() > 1 ? " " : "") + std::string(spelling);
    }
    excluded += ")";
  }
  std::vector<std::string> forms;
  for (std::string_view spelling : spellings) {
    // A long spelling takes its value as the next word or after "=".
    bool long_form = spelling.starts_with("--") && option.value != OptionValue::kNone;
    // Quoting comes last and wraps the finished form, for example '--codepage=[help]:CP:(1252 850
    // 437)'. A short spelling gets no "=", so its value is completed as the next word.
    forms.push_back(ZshQuoted(excluded + std::string(spelling) + (long_form ? "=" : "") + "[" +
                              ZshDescription(option.help) + "]" + ZshValue(option)));
  }
  return forms;
}

// "[FILE]" loses its brackets and gets the two colons that mark an optional argument:
// '::FILE:_files' if it is a file operand. A leading bracket must have its closing one at the end,
// since one character is cut from each side.
std::string ZshOperandForm(std::string_view operand) {
  bool optional = operand.starts_with('[');
  std::string name(optional ? operand.substr(1, operand.size() - 2) : operand);
  std::string action = IsFileOperand(operand)      ? "_files"
                       : IsCommandOperand(operand) ? "(" + SpaceSeparated(CommandNames()) + ")"
                                                   : "";
  return ZshQuoted(std::string(optional ? "::" : ":") + ZshDescription(name, false) + ":" + action);
}

// The backslash that continues the command is written before each form, not after it, so `last`
// can follow the final form on the same line.
void AppendZshArguments(std::string& out, std::string_view call,
                        const std::vector<std::string>& forms, std::string_view indent,
                        std::string_view last) {
  out += std::string(indent) + std::string(call);
  for (const std::string& form : forms) out += " \\\n" + std::string(indent) + "  " + form;
  out += std::string(last) + "\n";
}

// Text for the manual page: backslashes escaped, and the hyphens of options as minus signs.
std::string Roff(std::string_view text) {
  std::string out;
  bool in_option = false;
  // Starting as if after a space lets a hyphen at the very start open an option.
  char before = ' ';
  for (char c : text) {
    if (c == ' ' || c == '(' || c == '"') {
      in_option = false;
    } else if (c == '-' && (before == ' ' || before == '(' || before == '"')) {
      // Only a hyphen that begins a word opens an option, and the state lasts to the next space,
      // bracket or quote: "--dry-run re-read" becomes "\-\-dry\-run re-read".
      in_option = true;
    }
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-' && in_option) {
      out += "\\-";
    } else {
      out += c;
    }
    before = c;
  }
  // Roff reads a line that starts with a dot or an apostrophe as a request; the zero-width \& in
  // front makes it text.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// Hyphens here follow Roff's rule, where Typed turns them all into minus signs. \fR puts the font
// back to roman for what follows.
std::string Bold(std::string_view text) { return "\\fB" + Roff(text) + "\\fR"; }
std::string Italic(std::string_view text) { return "\\fI" + Roff(text) + "\\fR"; }

// What is typed as it stands, every hyphen a minus sign: "\fB\-\-dry\-run\fR".
std::string Typed(std::string_view text) {
  std::string out = "\\fB";
  for (char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out + "\\fR";
}

// "\fB\-\-codepage\fR \fICP\fR": a choice as it is typed, a placeholder as a name.
std::string ManSpelling(const OptionRow& option, std::string_view spelling) {
  std::string shown = Typed(spelling);
  std::string value = ValueShown(option);
  if (value.empty()) return shown;
  return shown + " " + (ShowsLiteralValue(option) ? Typed(value) : Italic(value));
}

// The brackets stay outside the italics, as they are not part of the name: "[FILE]" becomes
// "[\fIFILE\fR]".
std::string ManOperand(std::string_view operand) {
  if (!operand.starts_with('[')) return Italic(operand);
  return "[" + Italic(operand.substr(1, operand.size() - 2)) + "]";
}

// Lines starting with .\" are roff comments. They open the section's body, so WithSection replaces
// them with it and they do not pile up when the page is made again.
constexpr std::string_view kMadeFromTheTables =
    ".\\\" Made from kbdtable's tables of commands and options "
    "(src/kbdtable/kbdtable_options.cpp):\n"
    ".\\\" run the build's kbdtable_man target after changing them.\n";

std::string ManSynopsis() {
  std::string out(kMadeFromTheTables);
  for (const CommandRow& command : KbdtableCommandRows()) {
    out += Typed("kbdtable " + std::string(command.name));
    for (const OptionRow* option : UsageOptions(command.command)) {
      // Shows the main name alone; ManOptions lists the other spellings.
      out += " [" + ManSpelling(*option, option->name) + "]";
    }
    for (std::string_view operand : OperandWords(command)) out += " " + ManOperand(operand);
    // Without the .br, roff would fill the commands' lines into one paragraph.
    out += "\n.br\n";
  }
  // The options that end the run need no command, so they share one last line, parted by bars.
  std::string endings;
  for (const OptionRow& option : KbdtableOptionRows()) {
    if (option.ends_with) endings += (endings.empty() ? "" : " | ") + Typed(option.name);
  }
  return out + Bold("kbdtable") + " " + endings + "\n";
}

std::string ManOptions() {
  std::string out(kMadeFromTheTables);
  for (const OptionRow& option : KbdtableOptionRows()) {
    // .TP takes the next line as the tag and what follows as its indented text, so all spellings
    // must stand on one header line.
    out += ".TP\n";
    std::string header;
    for (std::string_view spelling : OptionSpellings(option)) {
      header += (header.empty() ? "" : ", ") + ManSpelling(option, spelling);
    }
    out += header + "\n";
    std::string help = OptionHelp(option);
    if (!help.empty()) help[0] = UpperAscii(help[0]);
    // The help has its full stop added here, so the tables leave it out. With an empty help Roff
    // is given "." alone and returns "\&.", which is not read as a request.
    out += Roff(help + ".") + "\n";
    if (!option.details.empty()) out += Roff(option.details) + "\n";
  }
  return out;
}

// The page with the body of section `name` (after its .SH line, up to the next) replaced.
std::string WithSection(std::string_view page, std::string_view name, const std::string& body) {
  std::string heading = ".SH " + std::string(name) + "\n";
  std::size_t start = page.starts_with(heading) ? 0 : page.find("\n" + heading);
  if (start == std::string_view::npos) return std::string(page);
  if (start != 0) ++start;
  std::size_t body_start = start + heading.size();
  // The search starts at the heading's own newline, so a section with no body is seen to end at
  // once: in ".SH SYNOPSIS\n.SH OPTIONS\n" the body starts at 13, the match is at 12 and the body
  // ends at 13. The old body's last newline is replaced too, so a new body must end with one.
  std::size_t next = page.find("\n.SH ", body_start - 1);
  std::size_t body_end = next == std::string_view::npos ? page.size() : next + 1;
  return std::string(page.substr(0, body_start)) + body + std::string(page.substr(body_end));
}

}  // namespace

// The order of the script's steps decides what is offered: first a value for the option before the
// cursor, then options if the word starts with a hyphen, then command names or the command's
// operands.
std::string BashCompletion() {
  std::string out =
      "# bash completion for kbdtable, made from its tables of commands and options.\n"
      "_kbdtable() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
      "  # bash splits \"--codepage=8\" at the \"=\", a word of its own.\n"
      "  if [[ $cur == = ]]; then\n"
      "    cur=\n"
      "  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then\n"
      "    prev=${COMP_WORDS[COMP_CWORD-2]}\n"
      "  fi\n"
      "  # The command: the first word that is neither an option nor an option's value.\n"
      "  local command= ended= word i\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    word=${COMP_WORDS[i]}\n"
      "    if [[ -z $ended ]]; then\n"
      "      case $word in\n"
      "        --) ended=1; continue ;;\n";
  // The options that take a value, needed so that the scan for the command steps over the value:
  // in "--codepage 850" the 850 must not be taken for the command.
  std::vector<std::string> with_value;
  for (const OptionRow& option : KbdtableOptionRows()) {
    if (option.value == OptionValue::kNone) continue;
    for (std::string_view spelling : OptionSpellings(option)) with_value.emplace_back(spelling);
  }
  std::string valued;
  for (const std::string& spelling : with_value) valued += (valued.empty() ? "" : "|") + spelling;
  // This arm must stand before "-?*", which would match the same words and skip only the option.
  // After "--codepage = 850" the first i++ reaches "=", the second 850, and the loop's own goes
  // past it. The pattern needs at least one option with a value, or the arm would be no valid
  // bash.
  out += "        " + valued +
         ") ((i++)); [[ ${COMP_WORDS[i]} == = ]] && ((i++)); continue ;;\n"
         "        -?*) continue ;;\n"
         "      esac\n"
         "    fi\n"
         "    command=$word\n"
         "    break\n"
         "  done\n"
         "  case $prev in\n";
  for (const OptionRow& option : KbdtableOptionRows()) {
    if (option.value == OptionValue::kNone) continue;
    std::string spellings;
    for (std::string_view spelling : OptionSpellings(option)) {
      spellings += (spellings.empty() ? "" : "|") + std::string(spelling);
    }
    // Free text gets an empty reply, and since each arm returns, file or command names are not
    // offered in its place.
    std::string action = option.value == OptionValue::kFile     ? std::string(kBashFiles)
                         : option.value == OptionValue::kChoice ? BashWords(ChoicesOf(option))
                                                                : "COMPREPLY=()";
    out += "    " + spellings + ") " + action + "; return ;;\n";
  }
  out +=
      "  esac\n"
      "  if [[ $cur == -* && -z $ended ]]; then\n"
      "    case $command in\n";
  for (const CommandRow& command : KbdtableCommandRows()) {
    out +=
        "      " + std::string(command.name) + ") " + BashWords(SpellingsFor(&command)) + " ;;\n";
  }
  // Taken while no command is typed, and for a word that is no known command.
  out += "      *) " + BashWords(SpellingsFor(nullptr)) +
         " ;;\n"
         "    esac\n"
         "    return\n"
         "  fi\n"
         "  case $command in\n"
         "    \"\") " +
         BashWords(CommandNames()) + " ;;\n";
  for (const CommandRow& command : KbdtableCommandRows()) {
    // A command whose operands name files, and no commands, gets no arm of its own and falls to
    // the final "*", as an unknown word does.
    if (NamesCommands(command)) {
      out += "    " + std::string(command.name) + ") " + BashWords(CommandNames()) + " ;;\n";
    } else if (!NamesFiles(command)) {
      out += "    " + std::string(command.name) + ") COMPREPLY=() ;;\n";
    }
  }
  out += "    *) " + std::string(kBashFiles) +
         " ;;\n"
         "  esac\n"
         "}\n"
         "complete -F _kbdtable kbdtable\n";
  return out;
}

// The script completes in two stages: an outer _arguments finds the command and sets a state, then
// an inner one, chosen by $line[1], completes that command's options and operands.
std::string ZshCompletion() {
  std::string out =
      "#compdef kbdtable\n"
      "# zsh completion for kbdtable, made from its tables of commands and options.\n"
      "\n"
      "_kbdtable() {\n"
      "  local curcontext=$curcontext state state_descr line\n"
      "  typeset -A opt_args\n"
      "  local -a commands\n"
      "  commands=(\n";
  for (const CommandRow& command : KbdtableCommandRows()) {
    out += "    " +
           ZshQuoted(ZshDescription(command.name, false) + ":" + ZshDescription(command.summary)) +
           "\n";
  }
  out += "  )\n";
  std::vector<std::string> forms;
  for (const OptionRow& option : KbdtableOptionRows()) {
    // Before the command zsh offers just the options that end the run, while bash offers them all
    // there.
    if (!option.ends_with) continue;
    for (std::string& form : ZshOptionForms(option)) forms.push_back(std::move(form));
  }
  // These two are written with their quotes, as they do not pass through ZshQuoted. "->" names the
  // state to set, and "*::" narrows the words to the normal arguments, so the inner _arguments
  // parses those alone.
  forms.push_back("'1:command:->command'");
  forms.push_back("'*::argument:->argument'");
  AppendZshArguments(out, "_arguments -C", forms, "  ", " && return");
  out +=
      "  case $state in\n"
      "    command)\n"
      "      _describe -t commands 'kbdtable command' commands\n"
      "      ;;\n"
      "    argument)\n"
      "      curcontext=${curcontext%:*:*}:kbdtable-$line[1]:\n"
      "      case $line[1] in\n";
  for (const CommandRow& command : KbdtableCommandRows()) {
    out += "        " + std::string(command.name) + ")\n";
    // The vector is shared by the loop's rounds; without this a command would also offer the forms
    // of those before it.
    forms.clear();
    for (const OptionRow& option : KbdtableOptionRows()) {
      if (!Offered(option, &command)) continue;
      for (std::string& form : ZshOptionForms(option)) forms.push_back(std::move(form));
    }
    // The operand forms carry no number, so zsh assigns them by position and their order must be
    // that of the command line.
    for (std::string_view operand : OperandWords(command)) forms.push_back(ZshOperandForm(operand));
    AppendZshArguments(out, "_arguments", forms, "          ", "");
    out += "          ;;\n";
  }
  out +=
      "      esac\n"
      "      ;;\n"
      "  esac\n"
      "}\n"
      "\n"
      "_kbdtable \"$@\"\n";
  return out;
}

std::string ManPageWithTables(std::string_view page) {
  // Kept in a variable because the second call reads it through a view, which must stay valid
  // until that call has copied the page.
  std::string made = WithSection(page, "SYNOPSIS", ManSynopsis());
  return WithSection(made, "OPTIONS", ManOptions());
}

}  // namespace deadkeys
