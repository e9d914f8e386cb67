#include <iostream>
#include <string>
#include <vector>

#include "table/kbdtable_options.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  deadkeys::ParsedCommandLine parsed = deadkeys::ParseKbdtableCommandLine(arguments);
  if (!parsed.options) {
    std::cerr << "kbdtable: " << parsed.error << "\nTry 'kbdtable --help'.\n";
    return 2;
  }
  switch (parsed.options->command) {
    case deadkeys::KbdtableCommand::kHelp:
      std::cout << deadkeys::KbdtableUsage();
      return 0;
    case deadkeys::KbdtableCommand::kVersion:
      std::cout << "kbdtable " DEADKEYS_VERSION "\n";
      return 0;
    default:
      std::cerr << "kbdtable: this command is not built yet\n";
      return 1;
  }
}
