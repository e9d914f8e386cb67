// kbdtable's commands and options, each stated once in the two tables below; the parser, the
// help texts, the manual page's synopsis and option list and the bash and zsh completions are
// all made from them, so a new command or option is a new row.
//
// Why not CLI11: the programs must build on a machine with nothing but CMake, Ninja and a C++
// compiler, so CLI11 would have to be copied into the tree; and it could give only the parser.
// The tables would still be needed for the manual page and the completions, which CLI11 does
// not write, and its messages and help layout are its own, not the ones users and scripts of
// this program already read. A parser over the table is a few dozen lines.
#include "kbdtable/kbdtable_options.h"

#include <algorithm>

#include "layout/known_layouts.h"
#include "layout/layout_format.h"
#include "services/text/ascii.h"
#include "services/text/command_line_wording.h"
#include "services/text/hex.h"
#include "services/text/utf8.h"

namespace deadkeys {

namespace {

using enum KbdtableCommand;

// A line may fill all 80 columns: AppendWrapped breaks only when a word would go past them.
constexpr std::size_t kHelpWidth = 80;

// Puts last before the final word and a comma before the others: a, b and c with " or " give "a, b
// or c". One word stands alone, and no words give an empty string.
std::string Joined(const std::vector<std::string>& words, std::string_view last) {
  std::string joined;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) joined += i + 1 == words.size() ? last : ", ";
    joined += words[i];
  }
  return joined;
}

std::string JoinedWithOr(const std::vector<std::string>& words) { return Joined(words, " or "); }

// The numbers as text, in the form that the setter of --keyboard compares with, so what the help
// offers is what the parser accepts.
std::vector<std::string> KeyboardChoices() {
  std::vector<std::string> choices;
  for (const KnownLayout& layout : kKnownLayouts) choices.push_back(std::to_string(layout.choice));
  return choices;
}

// "1 (Spanish) or 2 (Portuguese)".
std::string KeyboardsNamed() {
  std::vector<std::string> named;
  for (const KnownLayout& layout : kKnownLayouts) {
    named.push_back(std::to_string(layout.choice) + " (" + layout.name + ")");
  }
  return JoinedWithOr(named);
}

// The one spelling that help and messages show; the setter of --encoding also takes "UTF-8" and
// "utf8".
std::vector<std::string> EncodingChoices() { return {"utf-8"}; }

// Built at the first call and constant from then on, because pointers to its rows are handed out
// and kept. The order of the rows is the order of the usage lines and of the command list in the
// help.
const std::vector<CommandRow>& Commands() {
  static const std::vector<CommandRow> rows = {
      {kShow, "show", "[FILE.kbd]",
       "the layout file's facts and its table, one block per dead key"},
      {kExport, "export", "[FILE.kbd]",
       "the ten-line configuration from which deadkeys rebuilds the table (to standard output, "
       "or to a file with -o)"},
      {kCheck, "check", "FILE.txt [FILE.kbd]",
       "a configuration's problems, line by line, without writing anything; with a layout "
       "file, also what a rewrite would change"},
      {kCard, "card", "[FILE.kbd]",
       "the table as one printable HTML page, a panel per dead key (to standard output, or to "
       "a file with -o)"},
      {kEncode, "encode", "FILE.utf8.txt",
       "a UTF-8 draft turned into the configuration bytes deadkeys reads"},
      {kApply, "apply", "FILE.txt [FILE.kbd]", "the rewrite deadkeys makes, without its dialogue"},
      {kHowToType, "how-to-type", "CHAR [FILE.kbd]",
       "every way to type a character (given in UTF-8) with a layout file's table, or with the "
       "layout of --keyboard under --drive-c: the dead key, then the base key"},
      {kEdit, "edit", "[FILE.kbd] [FILE.txt]",
       "a full-screen editor of a layout file's table, or of the layout of --keyboard under "
       "--drive-c, in the terminal; a save writes the configuration (FILE.txt, -o, or the one "
       "beside the layout on drive C) as export does and the layout as apply does"},
      {kHistory, "history", "[FILE.kbd]",
       "the rewrites of a layout file (or of the layout of --keyboard under --drive-c) that the "
       "history keeps, newest first: when, by which program, the entries before and after, and "
       "whether the file still holds what each wrote"},
      {kUndo, "undo", "[FILE.kbd]",
       "the bytes that the last rewrite of a layout file replaced, put back when the file still "
       "holds what that rewrite wrote; an undo is a rewrite too, so a second one gives back "
       "what the first took away"},
      {kHelp, "help", "[COMMAND]", "the help of every command, or of the one named"},
  };
  return rows;
}

// A row's setter stores the value and returns nothing, or returns the whole error message. A row
// without commands belongs to every command but help, and one with ends_with needs no setter,
// since the parser returns before it would call one. As with the commands, the vector stays as
// built: CheckOperands compares the addresses of its rows.
const std::vector<OptionRow>& Options() {
  static const std::vector<OptionRow> rows = {
      {.name = "--codepage",
       .value = OptionValue::kChoice,
       .placeholder = "CP",
       .choices = CodePageNumbers,
       .commands = {kShow, kExport, kCheck, kCard, kEncode, kApply, kHowToType, kEdit},
       .help = "characters through code page 1252 (the default), 850 or 437",
       .details = "Characters are shown as UTF-8; 1252 is the layout's own Windows code page, "
                  "850 and 437 are DOS code pages.",
       .set = [](KbdtableOptions& options, std::string_view value) -> std::optional<std::string> {
         std::optional<CodePage> code_page = ParseCodePage(value);
         // The message lists the choices from the function that the row's own choices come from,
         // so the two cannot differ.
         if (!code_page) {
           return "unknown code page: " + std::string(value) + " (use " +
                  JoinedWithOr(CodePageNumbers()) + ")";
         }
         options.code_page = *code_page;
         return std::nullopt;
       }},
      {.name = "--encoding",
       .value = OptionValue::kChoice,
       .choices = EncodingChoices,
       .commands = {kExport, kCheck, kApply},
       .help = "export a UTF-8 draft for editing, or check or apply one: each byte as its "
               "character, \\xHH for undefined and control bytes, \\\\ for a backslash, LF line "
               "ends",
       .details = "With apply, the draft is encoded first: the file written is the one that encode "
                  "and then apply write.",
       .set = [](KbdtableOptions& options, std::string_view value) -> std::optional<std::string> {
         if (value != "utf-8" && value != "UTF-8" && value != "utf8") {
           return "unknown encoding: " + std::string(value) + " (use utf-8)";
         }
         options.encoding = TextEncoding::kUtf8;
         return std::nullopt;
       }},
      {.name = "-o",
       .alias = "--output",
       .value = OptionValue::kFile,
       .placeholder = "FILE",
       .commands = {kExport, kEncode, kCard, kEdit},
       .help = "write to FILE instead of standard output; edit's saves write the configuration "
               "there",
       .details = "The file is written through a staging file renamed into place, so a failure "
                  "leaves no half file; the file being read is never overwritten. A device or "
                  "a pipe is written as it is.",
       .set = [](KbdtableOptions& options, std::string_view value) -> std::optional<std::string> {
         // The value is a view into the command line's arguments, so it is copied for the options
         // to outlive them.
         options.output = std::string(value);
         return std::nullopt;
       }},
      {.name = "--title",
       .value = OptionValue::kText,
       .placeholder = "TEXT",
       .commands = {kCard},
       .help = "head the card with TEXT instead of the file name",
       .set = [](KbdtableOptions& options, std::string_view value) -> std::optional<std::string> {
         options.title = std::string(value);
         return std::nullopt;
       }},
      {.name = "--drive-c",
       .value = OptionValue::kFile,
       .placeholder = "PATH",
       .commands = {kShow, kExport, kCheck, kCard, kApply, kHowToType, kEdit, kHistory, kUndo},
       .help = "read the layout of --keyboard on drive C, as deadkeys does, in place of a "
               "layout file: PATH is the folder that stands for drive C, or the machine's disk "
               "image (check and apply also read the configuration beside the layout when none "
               "is named; edit also writes it)",
       .details = "The folder, or the image's FAT volume, holds WINDOWS/SYSTEM; the layout file "
                  "is c:\\windows\\system\\kbdsp.kbd or kbdpo.kbd there, its names matched "
                  "ignoring the case of ASCII letters. An image is a raw disk image (with an MBR "
                  "or without) or a fixed VHD; other formats are refused with the qemu-img "
                  "command that converts them. It is locked while kbdtable runs: shut the "
                  "emulated machine down first. Files named on the command line and -o are "
                  "always host files.",
       .set = [](KbdtableOptions& options, std::string_view value) -> std::optional<std::string> {
         // An empty value gets this far through "--drive-c=" or an empty argument. It is refused
         // here because later checks ask only whether drive_c is set, not what it holds.
         if (value.empty()) return "--drive-c needs a folder or a disk image";
         options.drive_c = std::string(value);
         return std::nullopt;
       }},
      {.name = "--keyboard",
       .value = OptionValue::kChoice,
       .choices = KeyboardChoices,
       .commands = {kShow, kExport, kCheck, kCard, kApply, kHowToType, kEdit, kHistory, kUndo},
       .help = "the keyboard, 1 Spanish or 2 Portuguese: the layout a rewrite is for (needed "
               "when the layout file is not named kbdsp.kbd or kbdpo.kbd), or the one to read "
               "under --drive-c",
       .set = [](KbdtableOptions& options, std::string_view value) -> std::optional<std::string> {
         for (const KnownLayout& layout : kKnownLayouts) {
           // Compared as text, so the number must be spelled as the help spells it: "1" is taken,
           // "01" is not.
           if (value == std::to_string(layout.choice)) {
             options.keyboard = layout.choice;
             return std::nullopt;
           }
         }
         return "unknown keyboard: " + std::string(value) + "; use " + KeyboardsNamed();
       }},
      {.name = "--dry-run",
       .commands = {kApply},
       .help = "show what the rewrite would change and write nothing",
       .set = [](KbdtableOptions& options, std::string_view) -> std::optional<std::string> {
         // An option without a value gets an empty view, which its setter ignores; being given is
         // all that counts.
         options.dry_run = true;
         return std::nullopt;
       }},
      {.name = "--other-version",
       .commands = {kApply, kEdit},
       .help = "rewrite even when the table does not start where the keyboard's layout has it",
       .details = "This is the reply s to the question deadkeys asks.",
       .set = [](KbdtableOptions& options, std::string_view) -> std::optional<std::string> {
         options.other_version = true;
         return std::nullopt;
       }},
      {.name = "--as-is",
       .commands = {kApply, kEdit},
       .help = "write the configuration's bytes as they stand, as deadkeys does, even where "
               "check rejects them (a line that looks like UTF-8, a line over 254 bytes)",
       .set = [](KbdtableOptions& options, std::string_view) -> std::optional<std::string> {
         options.as_is = true;
         return std::nullopt;
       }},
      {.name = "--force",
       .commands = {kUndo},
       .help = "put the old bytes back even when the file no longer holds what the last rewrite "
               "wrote",
       .set = [](KbdtableOptions& options, std::string_view) -> std::optional<std::string> {
         options.force = true;
         return std::nullopt;
       }},
      {.name = "--no-history",
       .commands = {kApply, kEdit, kUndo},
       .help = "rewrite the layout without keeping a copy of its old bytes in the history, "
               "which is otherwise refused when the history cannot be written",
       .details = "The history is kept outside the drive, in $XDG_STATE_HOME/deadkeys (by default "
                  "~/.local/state/deadkeys), on Windows in %LOCALAPPDATA%\\deadkeys.",
       .set = [](KbdtableOptions& options, std::string_view) -> std::optional<std::string> {
         options.no_history = true;
         return std::nullopt;
       }},
      {.name = "--help",
       .alias = "-h",
       .help = "the help, or after a command that command's help alone",
       .ends_with = kHelp},
      {.name = "--version", .help = "the program's name and version", .ends_with = kVersion},
  };
  return rows;
}

// A failed parse has a message and no options. The third member stays empty except where
// CheckOperands fills it for a keyboard that could not be told.
ParsedCommandLine Wrong(const std::string& error) { return {std::nullopt, error, std::nullopt}; }

// The name must match exactly, case included; null means that no command has it.
const CommandRow* CommandRowNamed(std::string_view name) {
  for (const CommandRow& row : Commands()) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  while (!text.empty()) {
    // Without a further space find returns npos, which min turns into the end of the text, so the
    // last word needs no case of its own.
    std::size_t end = std::min(text.find(' '), text.size());
    // An end of 0 is a space at the front, so leading and doubled spaces make no empty words.
    if (end > 0) words.push_back(text.substr(0, end));
    // The space goes with the word: "FILE.txt [FILE.kbd]" loses 9 characters after its first word.
    // The last word has no space after it, hence the bound.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return words;
}

// How many of these operands are given, fewest and most.
std::pair<std::size_t, std::size_t> OperandRange(const std::vector<std::string_view>& operands) {
  // An operand in brackets may be left out: "FILE.txt [FILE.kbd]" gives 1 and 2, "[FILE.kbd]"
  // gives 0 and 1.
  std::size_t fewest = 0, most = 0;
  for (std::string_view word : operands) {
    ++most;
    if (!word.starts_with('[')) ++fewest;
  }
  return {fewest, most};
}

std::string CountWord(std::size_t count) {
  constexpr const char* kWords[] = {"no", "one", "two", "three"};
  // Counts from 0 to 3 are written as words, larger ones as digits.
  return count < std::size(kWords) ? kWords[count] : std::to_string(count);
}

// "export, encode and card": the commands that take the option, in the order its row names
// them.
std::string CommandsTaking(const OptionRow& option) {
  std::vector<std::string> names;
  for (const CommandRow& command : Commands()) {
    // An option without a command list is named with each command that takes it, in the order of
    // the command table; for one with a list this loop adds nothing.
    if (option.commands.empty() && TakesOption(option, command.command)) {
      names.emplace_back(command.name);
    }
  }
  // The result is dereferenced without a test, so a command named in an option's row must have a
  // row in Commands. kVersion has none and cannot stand in such a list.
  for (KbdtableCommand command : option.commands) names.emplace_back(CommandRowOf(command)->name);
  return JoinedWithAnd(names);
}

// The option that an argument spells, alone or as "--name=value" (then also the value).
const OptionRow* OptionSpelled(std::string_view argument, std::optional<std::string_view>* value) {
  // Returns null for an argument that spells no option. The value is set only for the
  // "--name=value" form, and it views the argument, which must outlive it.
  for (const OptionRow& row : Options()) {
    for (std::string_view spelling : {row.name, row.alias}) {
      // A row without an alias has an empty second spelling, which is not one to match.
      if (spelling.empty()) continue;
      if (argument == spelling) return &row;
      bool long_form = spelling.starts_with("--");
      // "--codepage=850" matches the 10 characters of the name, has '=' at index 10 and gives
      // "850". An option that takes no value does not match in this form, so "--dry-run=1" is an
      // unknown option, and so is "-oFILE", as a short spelling takes its value from the next
      // argument.
      if (long_form && row.value != OptionValue::kNone && argument.starts_with(spelling) &&
          argument.size() > spelling.size() && argument[spelling.size()] == '=') {
        *value = argument.substr(spelling.size() + 1);
        return &row;
      }
    }
  }
  return nullptr;
}

// What an option without its value lacks: " needs a file name".
std::string NeedsValue(const OptionRow& option) {
  // The text follows the option as the user spelled it, so it starts with a space.
  switch (option.value) {
    case OptionValue::kFile:
      return " needs a file name";
    case OptionValue::kText:
      return " needs a text";
    case OptionValue::kChoice:
      return " needs a value: " + JoinedWithOr(ChoicesOf(option));
    case OptionValue::kNone:
      break;
  }
  return "";
}

const OptionRow& OptionNamed(std::string_view name) {
  for (const OptionRow& row : Options()) {
    if (row.name == name) return row;
  }
  // A name that is in no row gives the first row, so callers must pass the name of a row in the
  // table. TakesDriveC relies on the "--drive-c" row keeping its name.
  return Options().front();
}

bool IsCharacterOperand(std::string_view operand) { return operand == "CHAR"; }

// What an operand is, in a message: "file".
std::string NounOf(std::string_view operand) {
  // Matches operands with or without their brackets, since both forms come from the command table.
  if (IsCommandOperand(operand)) return "command";
  if (IsCharacterOperand(operand)) return "character";
  if (IsFileOperand(operand)) return "file";
  return "operand";
}

// The one character an operand holds, in UTF-8; the reason when it holds another number of
// characters or is not UTF-8.
std::optional<std::string> ReadCharacter(std::string_view text, char32_t* character) {
  // An empty text would pass the loop without setting *character, so it is refused first.
  if (text.empty()) return "the character is empty; give one";
  int count = 0;
  // Each turn decodes one character and moves i past its bytes: "ç" is C3 A7, one turn of 2 bytes,
  // while c followed by a combining cedilla takes two turns and is refused for its count of 2.
  for (std::size_t i = 0; i < text.size(); ++count) {
    char32_t decoded = 0;
    int length = Utf8SequenceAt(text, i, &decoded);
    // A length of 0 is an error only from 0x80 up; a byte below that is an ASCII character and is
    // taken as it is.
    if (length == 0 && static_cast<unsigned char>(text[i]) >= 0x80) {
      return "the character is not UTF-8 (byte " + HexByte(static_cast<unsigned char>(text[i])) +
             "); give it in UTF-8";
    }
    *character = length == 0 ? static_cast<unsigned char>(text[i]) : decoded;
    i += length == 0 ? 1 : static_cast<std::size_t>(length);
  }
  // By now *character holds the last character decoded, so it is of use only when the function
  // returns no message.
  if (count > 1) {
    return "'" + std::string(text) + "' is " + std::to_string(count) +
           " characters; give one (an accented letter as one character, not a letter and a "
           "combining accent)";
  }
  return std::nullopt;
}

// The place among a command's operands of the layout file it reads.
std::size_t LayoutOperand(const CommandRow& command) {
  std::vector<std::string_view> operands = OperandWords(command);
  for (std::size_t i = 0; i < operands.size(); ++i) {
    // Searched for inside the word, so that "[FILE.kbd]" matches too. The place is 0 for show and
    // 1 for check, apply and how-to-type.
    if (operands[i].find("FILE.kbd") != std::string_view::npos) return i;
  }
  // A command that reads no layout, such as encode, gets the place past its last operand.
  return operands.size();
}

bool TakesDriveC(KbdtableCommand command) { return TakesOption(OptionNamed("--drive-c"), command); }

// The operands a command takes as given: with --drive-c, only those before the layout's place,
// a configuration among them optional (the one beside the layout on drive C is read).
std::vector<std::string_view> OperandsTaken(const CommandRow& command,
                                            const KbdtableOptions& options) {
  std::vector<std::string_view> words = OperandWords(command);
  if (!options.drive_c || !TakesDriveC(command.command)) return words;
  // Cuts the layout's operand and all after it: apply keeps FILE.txt, how-to-type keeps CHAR, and
  // edit keeps nothing, since its layout comes first.
  words.resize(std::min(words.size(), LayoutOperand(command)));
  for (std::string_view& word : words) {
    // The brackets make OperandRange count it as optional, so apply with --drive-c takes 0 or 1
    // files where it otherwise takes 1 or 2.
    if (word == "FILE.txt") word = "[FILE.txt]";
  }
  return words;
}

// A command that takes --drive-c reads its layout from the file its layout operand names or
// from drive C, as the layout of --keyboard there: one of the two (check may read a
// configuration alone). --keyboard without --drive-c is for the commands that rewrite.
std::optional<std::string> LayoutSourceProblem(const KbdtableOptions& options,
                                               const CommandRow& command) {
  // encode and help read no layout, so there is no source to settle for them.
  if (!TakesDriveC(command.command)) return std::nullopt;
  std::string name(command.name);
  // Operands fill their places from the left, so the layout is named when more are given than
  // stand before it: for apply, with a place of 1, that is from the second on.
  bool file_named = options.files.size() > LayoutOperand(command);
  std::string keyboards = "--keyboard " + KeyboardsNamed();
  if (file_named && options.drive_c) {
    return name + ": a layout file and --drive-c given; give one of them";
  }
  // A missing layout passes the count of operands, because its operand is optional in the command
  // table; it is caught here. Once this check has passed, apply and edit without --drive-c can
  // read their layout operand without testing that it is there.
  if (!file_named && !options.drive_c && command.command != kCheck) {
    return name + ": no layout given: name its file, or give --drive-c PATH and " + keyboards;
  }
  // The folder or image may hold both layouts, so drive C alone does not say which one is meant.
  if (options.drive_c && !options.keyboard) {
    return name + ": --drive-c needs " + keyboards + ", which picks the layout file there";
  }
  // For these two the keyboard says which layout the rewrite is for, so it also has a use beside a
  // named file. The other commands that take it use it to pick a file on drive C.
  bool rewrites = command.command == kApply || command.command == kEdit;
  if (!rewrites && !options.drive_c && options.keyboard) {
    return name +
           ": --keyboard picks the layout under --drive-c; a layout file named is read as it "
           "is, so leave --keyboard out";
  }
  return std::nullopt;
}

// What edit's files cannot be: the configuration given twice or beside --drive-c, a standard
// stream (the layout is rewritten where it is; standard output is the editor's screen); and
// the keyboard of a layout named must be told.
std::optional<std::string> EditProblem(KbdtableOptions& options) {
  // The configuration has three possible places: the second file, -o and the one beside the layout
  // on drive C. "edit kbdsp.kbd a.txt -o b.txt" names two of them and is refused rather than one
  // of them being ignored.
  if (options.output && (options.files.size() == 2 || options.drive_c)) {
    return "edit: the configuration is given twice: " +
           (options.drive_c ? std::string("--drive-c names it") : options.files[1]) + ", and -o " +
           *options.output;
  }
  for (std::size_t i = 0; i < options.files.size(); ++i) {
    if (options.files[i] != kStandardStream) continue;
    // Place 0 is the layout and place 1 the configuration, and each is refused for a reason of its
    // own.
    return i == 0 ? std::string(
                        "edit: the layout file is rewritten where it is, so it cannot be "
                        "standard input (-)")
                  : std::string(
                        "edit: standard output is the editor's screen, so the "
                        "configuration cannot be written there (-)");
  }
  if (options.output == kStandardStream) {
    return "edit: standard output is the editor's screen, so the configuration cannot be "
           "written there (-)";
  }
  // With --drive-c the keyboard has already been required, so past this line there is a layout
  // file, and files[0] can be read.
  if (options.drive_c || options.keyboard) return std::nullopt;
  if (const KnownLayout* named = KnownLayoutForFileName(options.files[0])) {
    options.keyboard = named->choice;
    return std::nullopt;
  }
  return "edit: the keyboard cannot be told from the name " + options.files[0] + "; give " +
         "--keyboard " + KeyboardsNamed();
}

// Runs once all arguments are read, because an option may come before its command. The order of
// the checks matters: the later ones index files and operands on the strength of the earlier ones.
// The options are taken by value, so that the character, the help topic and the keyboard can be
// filled in before they are returned.
ParsedCommandLine CheckOperands(KbdtableOptions options, const CommandRow* command,
                                const std::vector<const OptionRow*>& given) {
  if (!command) {
    std::vector<std::string> names;
    for (const CommandRow& row : Commands()) {
      // help is a command too, but it is left out of what the message offers.
      if (row.command != kHelp) names.emplace_back(row.name);
    }
    return Wrong("no command given (" + JoinedWithOr(names) + ")");
  }
  std::string name(command->name);
  for (const OptionRow& row : Options()) {
    // given holds addresses of rows in this same table, so comparing pointers identifies the
    // option whichever spelling was used.
    bool met = std::find(given.begin(), given.end(), &row) != given.end();
    if (met && !TakesOption(row, command->command)) {
      return Wrong(name + ": " + std::string(row.name) + " is an option of " + CommandsTaking(row) +
                   " only");
    }
  }
  // Comes before the count of operands, which no longer includes the layout's place: "apply a.txt
  // kbdsp.kbd --drive-c PATH" would otherwise be told that it has too many files, not that it
  // names two layouts.
  if (options.drive_c && TakesDriveC(command->command) &&
      options.files.size() > LayoutOperand(*command)) {
    return Wrong(name + ": a layout file and --drive-c given; give one of them");
  }
  std::vector<std::string_view> operands = OperandsTaken(*command, options);
  auto [fewest, most] = OperandRange(operands);
  if (options.files.size() < fewest) {
    // Names the first operand that is missing, so how-to-type without arguments says "no character
    // given" and encode "no file given". The index is in range because fewest is at most the
    // number of operands.
    std::string noun = NounOf(operands[options.files.size()]);
    return Wrong(name + (fewest == 1 ? ": no " + noun + " given"
                                     : ": needs " + CountWord(fewest) + " " + noun + "s"));
  }
  // operands.back() is safe to call: the list is empty only when --drive-c has removed a layout in
  // first place, and then any file given was refused above.
  if (options.files.size() > most) {
    return Wrong(name + ": too many " + NounOf(operands.back()) + "s: " + options.files.back());
  }
  int standard_inputs = 0;
  for (std::size_t i = 0; i < options.files.size(); ++i) {
    // Only file operands count, so the "-" in "how-to-type - FILE.kbd" is the character to look up
    // and not standard input. The counts checked above keep i inside operands.
    if (IsFileOperand(operands[i]) && options.files[i] == kStandardStream) ++standard_inputs;
  }
  if (standard_inputs > 1) return Wrong(name + ": standard input (-) can be read only once");
  for (std::size_t i = 0; i < options.files.size(); ++i) {
    if (!IsCharacterOperand(operands[i])) continue;
    // Fills in options.character as well as checking it, so the command does not decode the
    // operand again.
    if (std::optional<std::string> problem = ReadCharacter(options.files[i], &options.character)) {
      return Wrong(name + ": " + *problem);
    }
  }
  // Placed before the checks of edit and apply, which read the layout operand that this one makes
  // sure of.
  if (std::optional<std::string> problem = LayoutSourceProblem(options, *command)) {
    return Wrong(*problem);
  }
  if (command->command == kHelp) {
    if (!options.files.empty()) {
      // The topic is looked up in the same table as commands are, so "help help" is accepted. Once
      // found, it moves to help_topic and leaves files empty.
      const CommandRow* topic = CommandRowNamed(options.files[0]);
      if (!topic) return Wrong("unknown command: " + options.files[0]);
      options.help_topic = topic->command;
      options.files.clear();
    }
  }
  if (command->command == kEdit) {
    // EditProblem takes the options by reference and may set the keyboard in them.
    if (std::optional<std::string> problem = EditProblem(options)) return Wrong(*problem);
  }
  // A history is of a file, and an undo rewrites it where it is.
  if ((command->command == kHistory || command->command == kUndo) && !options.files.empty() &&
      options.files[0] == kStandardStream) {
    return Wrong(name +
                 ": the history is of a layout file where it is, so it cannot be standard "
                 "input (-)");
  }
  if (command->command == kApply && !options.drive_c) {
    // There is a second file here: without --drive-c, LayoutSourceProblem refuses an apply that
    // names no layout.
    const std::string& layout = options.files[1];
    // A dry run writes nothing, so a layout read from standard input will do for it.
    if (layout == kStandardStream && !options.dry_run) {
      return Wrong(
          "apply: the layout file is rewritten where it is, so it cannot be standard "
          "input (-) unless with --dry-run");
    }
    // A keyboard given on the command line wins over the file's name, which is looked at only
    // without one. A dry run needs the keyboard as well.
    if (!options.keyboard) {
      if (const KnownLayout* named = KnownLayoutForFileName(layout)) {
        options.keyboard = named->choice;
      } else {
        // This error alone carries the options along, complete but for the keyboard, so the caller
        // has all the rest that was parsed. The message is built before the options are moved,
        // because layout refers to a string inside them.
        ParsedCommandLine wrong = Wrong("apply: the keyboard cannot be told from the name " +
                                        layout + "; give " + "--keyboard " + KeyboardsNamed());
        wrong.untold_keyboard = std::move(options);
        return wrong;
      }
    }
  }
  return {std::move(options), "", std::nullopt};
}

// Words set from column on, broken before a word that would pass the width; a new line starts
// at indent.
void AppendWrapped(std::string& out, const std::vector<std::string>& words, std::size_t column,
                   std::size_t indent) {
  // The first word is set where the caller left off, however long it is; breaking before it would
  // leave a name or a lead alone on its line.
  bool first = true;
  for (const std::string& word : words) {
    // The 1 is the space before the word. From column 70 a word of 9 ends at 80 and stays, while
    // one of 10 would end at 81 and moves to the next line.
    if (!first && column + 1 + word.size() > kHelpWidth) {
      out += '\n';
      out.append(indent, ' ');
      column = indent;
    } else if (!first) {
      out += ' ';
      ++column;
    }
    out += word;
    // Bytes are counted as columns, which is right for ASCII texts such as those in the tables.
    column += word.size();
    first = false;
  }
  // Added even when there are no words, so each call ends its line.
  out += '\n';
}

void AppendWrappedText(std::string& out, std::string_view text, std::size_t column,
                       std::size_t indent) {
  std::vector<std::string> words;
  // Words are split at spaces only, so runs of spaces shrink to one and the line breaks come from
  // the width alone.
  for (std::string_view word : Words(text)) words.emplace_back(word);
  AppendWrapped(out, words, column, indent);
}

// "Usage: kbdtable show [--codepage CP] FILE.kbd", its lines beginning with lead.
void AppendUsage(std::string& out, const CommandRow& command, std::string_view lead) {
  std::string start = std::string(lead) + "kbdtable " + std::string(command.name);
  std::vector<std::string> words;
  for (const OptionRow* option : UsageOptions(command.command)) {
    std::string shown = ValueShown(*option);
    // An option and its value make one word, so a line break cannot part "[--codepage" from "CP]".
    words.push_back("[" + std::string(option->name) + (shown.empty() ? "" : " " + shown) + "]");
  }
  for (std::string_view operand : OperandWords(command)) words.emplace_back(operand);
  out += start;
  // Ends the line without the space that would otherwise trail the command's name.
  if (words.empty()) {
    out += '\n';
    return;
  }
  out += ' ';
  // Continued lines start under the first option: "Usage: kbdtable show" has 20 characters, so
  // they are indented by 21.
  AppendWrapped(out, words, start.size() + 1, start.size() + 1);
}

// "-o, --output FILE".
std::string OptionShown(const OptionRow& option) {
  std::string shown;
  for (std::string_view spelling : OptionSpellings(option)) {
    // The spellings come with a short one first, as OptionSpellings orders them.
    shown += (shown.empty() ? "" : ", ") + std::string(spelling);
  }
  std::string value = ValueShown(option);
  return value.empty() ? shown : shown + " " + value;
}

// Two columns: the names, then their texts wrapped beside them.
void AppendColumns(std::string& out, const std::vector<std::pair<std::string, std::string>>& rows) {
  std::size_t width = 0;
  // The whole list is measured before any row is written, since the longest name sets the column
  // of every text.
  for (const auto& [name, text] : rows) width = std::max(width, name.size());
  for (const auto& [name, text] : rows) {
    out += "  " + name + std::string(width - name.size() + 2, ' ');
    // The 4 is the two spaces before the name and the two after the longest one. In the full
    // option list the longest is "-o, --output FILE" with 17 characters, so the texts start, and
    // continue, at column 21.
    AppendWrappedText(out, text, width + 4, width + 4);
  }
}

std::string Sentence(std::string_view phrase) {
  std::string sentence(phrase);
  // The summaries in the table are phrases without a capital or a full stop, as the two-column
  // list shows them; a command's own help turns one into a sentence.
  if (!sentence.empty()) sentence[0] = UpperAscii(sentence[0]);
  return sentence + ".";
}

constexpr std::string_view kAbout =
    "Shows, exports, checks, prints, applies and edits the dead-key composition tables that "
    "deadkeys writes into the Spanish and Portuguese keyboard layout files (kbdsp.kbd, kbdpo.kbd), "
    "and lists and undoes their rewrites.";
constexpr std::string_view kStandardStreams =
    "A file named - is standard input where a file is read and standard output where one is "
    "written; a file of that name is ./-.";
constexpr std::string_view kExitStatus =
    "Exit status: 0 when nothing is wrong, 1 when problems were found, a rewrite was refused or "
    "a file cannot be read or written, 2 for a wrong command line.";

}  // namespace

std::span<const CommandRow> KbdtableCommandRows() { return Commands(); }

std::span<const OptionRow> KbdtableOptionRows() { return Options(); }

const CommandRow* CommandRowOf(KbdtableCommand command) {
  for (const CommandRow& row : Commands()) {
    // The pointer stays valid for the whole run, because the table is static. kVersion has no row
    // and gives null.
    if (row.command == command) return &row;
  }
  return nullptr;
}

bool TakesOption(const OptionRow& option, KbdtableCommand command) {
  bool named =
      std::find(option.commands.begin(), option.commands.end(), command) != option.commands.end();
  // An empty list stands for every command except help, which takes an option only if a row names
  // it. "help --help" works all the same, because the parser acts on such options before this is
  // asked.
  return named || (option.commands.empty() && command != kHelp);
}

std::vector<std::string> ChoicesOf(const OptionRow& option) {
  // choices is a function, not a list, so the values are made when they are needed; a row without
  // one has no fixed values.
  return option.choices ? option.choices() : std::vector<std::string>{};
}

bool ShowsLiteralValue(const OptionRow& option) {
  // True for --encoding and --keyboard, whose values are shown themselves; --codepage has fixed
  // choices too, but its placeholder CP stands for them.
  return option.value != OptionValue::kNone && option.placeholder.empty();
}

std::string ValueShown(const OptionRow& option) {
  if (option.value == OptionValue::kNone) return "";
  if (!option.placeholder.empty()) return std::string(option.placeholder);
  std::string shown;
  for (const std::string& choice : ChoicesOf(option)) {
    // Without a placeholder the choices are the value: --keyboard is shown as "--keyboard 1|2".
    shown += (shown.empty() ? "" : "|") + choice;
  }
  return shown;
}

std::string JoinedWithAnd(const std::vector<std::string>& words) { return Joined(words, " and "); }

std::vector<std::string_view> OptionSpellings(const OptionRow& option) {
  if (option.alias.empty()) return {option.name};
  // Two long spellings, or a short name with a long alias as in -o and --output, keep the row's
  // order. Otherwise the alias is the short one, as in --help and -h, and goes first.
  if (option.alias.starts_with("--")) return {option.name, option.alias};
  return {option.alias, option.name};
}

std::string OptionHelp(const OptionRow& option) {
  std::string help(option.help);
  // The full help lists every option together, so each one says which commands take it; an option
  // for all of them says nothing.
  if (!option.commands.empty()) help += " (" + CommandsTaking(option) + ")";
  return help;
}

std::vector<const OptionRow*> UsageOptions(KbdtableCommand command) {
  std::vector<const OptionRow*> shown;
  for (const OptionRow& option : Options()) {
    // --help and --version are left out: they end the command line instead of changing what a
    // command does.
    if (!option.ends_with && TakesOption(option, command)) shown.push_back(&option);
  }
  return shown;
}

std::vector<std::string_view> OperandWords(const CommandRow& command) {
  return Words(command.operands);
}

bool IsFileOperand(std::string_view operand) {
  // Matches the start of the word, so FILE.txt, FILE.utf8.txt and [FILE.kbd] are all files. A new
  // file operand must begin this way to be counted for standard input and described in the help.
  return operand.starts_with("FILE") || operand.starts_with("[FILE");
}

bool IsCommandOperand(std::string_view operand) {
  return operand == "COMMAND" || operand == "[COMMAND]";
}

// Reads the arguments from left to right and returns at the first error or at an option that ends
// the line. The first argument that is no option is the command and the later ones are its
// operands; options may stand before, between or after them. What depends on the command is left
// to CheckOperands.
ParsedCommandLine ParseKbdtableCommandLine(const std::vector<std::string>& arguments) {
  KbdtableOptions options;
  const CommandRow* command = nullptr;
  bool options_ended = false;
  std::vector<const OptionRow*> given;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // "-" alone is an operand: standard input or output.
    bool is_option = !options_ended && argument.size() > 1 && argument[0] == '-';
    if (!is_option) {
      if (command) {
        options.files.push_back(argument);
        continue;
      }
      command = CommandRowNamed(argument);
      if (!command) return Wrong("unknown command: " + argument);
      options.command = command->command;
      continue;
    }
    // From here on a word that starts with "-" is an operand too, so a file with such a name can
    // be given. A command not yet met may still follow.
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    std::optional<std::string_view> attached;
    const OptionRow* option = OptionSpelled(argument, &attached);
    if (!option) return Wrong(UnknownOptionProblem(argument));
    if (option->ends_with) {
      // Starts from fresh options, so the ones read before are dropped, and the arguments after
      // are not looked at. An error further left has already been returned: "--codepage 999
      // --help" reports the code page.
      KbdtableOptions ending;
      ending.command = *option->ends_with;
      // "show --help" gives the help of show alone. In "--help show" the command has not been met
      // yet, so the whole help is given.
      if (ending.command == kHelp && command && command->command != kHelp) {
        ending.help_topic = command->command;
      }
      return {std::move(ending), "", std::nullopt};
    }
    std::string_view value;
    // Tested by presence, not by content: "--title=" gives an empty title and does not take the
    // next argument as its value.
    if (attached) {
      value = *attached;
    } else if (option->value != OptionValue::kNone) {
      if (i + 1 == arguments.size()) return Wrong(argument + NeedsValue(*option));
      // The next argument is the value whatever it starts with, so "-o -" names standard output
      // and "--title --help" is a title.
      value = arguments[++i];
    }
    // Setters run in the order of the arguments, so when an option with a value is repeated the
    // last one counts.
    if (std::optional<std::string> problem = option->set(options, value)) return Wrong(*problem);
    given.push_back(option);
  }
  return CheckOperands(std::move(options), command, given);
}

std::string SwappedFilesProblem(std::string_view configuration_path) {
  return "apply: " + std::string(configuration_path) + " starts with \"" +
         std::string(layout_format::kSignature) +
         "\": it is a layout file, where the configuration should be; the two files are swapped "
         "(the configuration comes first, then the layout file)";
}

std::string KbdtableUsage() {
  std::string text;
  std::string_view lead = "Usage: ";
  for (const CommandRow& command : Commands()) {
    AppendUsage(text, command, lead);
    // As wide as "Usage: ", so the later commands line up under the first.
    lead = "       ";
  }
  std::vector<std::string> endings;
  for (const OptionRow& option : Options()) {
    if (option.ends_with) endings.emplace_back(option.name);
  }
  // Ends the synopsis with a line for the options that stand without a command: "kbdtable --help |
  // --version".
  text += std::string(lead) + "kbdtable " + Joined(endings, " | ") + "\n\n";
  AppendWrappedText(text, kAbout, 0, 0);
  text += "\nCommands:\n";
  std::vector<std::pair<std::string, std::string>> rows;
  for (const CommandRow& command : Commands()) {
    rows.emplace_back(command.name, command.summary);
  }
  AppendColumns(text, rows);
  text += "\nOptions:\n";
  // The same vector is used for both lists, each of which gets a name column of its own width.
  rows.clear();
  for (const OptionRow& option : Options())
    rows.emplace_back(OptionShown(option), OptionHelp(option));
  AppendColumns(text, rows);
  text += '\n';
  AppendWrappedText(text, kStandardStreams, 0, 0);
  text += '\n';
  AppendWrappedText(text, kExitStatus, 0, 0);
  return text;
}

std::string KbdtableCommandHelp(KbdtableCommand command) {
  const CommandRow* row = CommandRowOf(command);
  // A command without a row, such as kVersion, gets the whole help.
  if (!row) return KbdtableUsage();
  std::string text;
  AppendUsage(text, *row, "Usage: ");
  text += '\n';
  AppendWrappedText(text, Sentence(row->summary), 0, 0);
  std::vector<std::pair<std::string, std::string>> rows;
  for (const OptionRow* option : UsageOptions(command)) {
    // Uses the plain help text, not OptionHelp: the commands that take the option need no mention
    // when the reader has already named one.
    rows.emplace_back(OptionShown(*option), std::string(option->help));
  }
  // A command without options gets no empty heading.
  if (!rows.empty()) {
    text += "\nOptions:\n";
    AppendColumns(text, rows);
  }
  std::vector<std::string_view> operands = OperandWords(*row);
  // The paragraph about "-" is of use only to a command that takes a file, so help goes without
  // it.
  if (std::any_of(operands.begin(), operands.end(), IsFileOperand)) {
    text += '\n';
    AppendWrappedText(text, kStandardStreams, 0, 0);
  }
  return text;
}

}  // namespace deadkeys
