// The command line of kbdtable: a command (show, export, check, card), its files and options, or a
// request for help or the version; a wrong command line gives a message instead.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "table/code_pages.h"

namespace deadkeys {

enum class KbdtableCommand { kHelp, kVersion, kShow, kExport, kCheck, kCard };

struct KbdtableOptions {
  KbdtableCommand command = KbdtableCommand::kHelp;
  std::vector<std::string> files;     // the command's operands, in order
  std::optional<std::string> output;  // export's and card's -o
  std::optional<std::string> title;   // card's --title
  CodePage code_page = CodePage::kWindows1252;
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
