// The command line of kbdtable: a command (show, export, check, card, encode, apply), its files
// and options, or a request for help or the version; a wrong command line gives a message
// instead.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "services/text/code_pages.h"

namespace deadkeys {

enum class KbdtableCommand { kHelp, kVersion, kShow, kExport, kCheck, kCard, kEncode, kApply };

// How a configuration text is written: the code page's bytes as the program reads them, or
// the UTF-8 draft form for editing.
enum class TextEncoding { kCodePage, kUtf8 };

struct KbdtableOptions {
  KbdtableCommand command = KbdtableCommand::kHelp;
  std::vector<std::string> files;     // the command's operands, in order
  std::optional<std::string> output;  // export's, encode's and card's -o
  std::optional<std::string> title;   // card's --title
  CodePage code_page = CodePage::kWindows1252;
  TextEncoding encoding = TextEncoding::kCodePage;  // export's output, check's input
  std::optional<int> keyboard;                      // apply's --keyboard: 1 or 2
  bool dry_run = false;                             // apply's --dry-run
  bool other_version = false;                       // apply's --other-version
};

struct ParsedCommandLine {
  std::optional<KbdtableOptions> options;
  std::string error;  // when options is empty: what is wrong, one line
};

// arguments holds what follows the program name.
ParsedCommandLine ParseKbdtableCommandLine(const std::vector<std::string>& arguments);

// The text of --help.
std::string KbdtableUsage();

}  // namespace deadkeys
