// Turns a layout file's composition table back into the ten-line configuration from which the
// program rebuilds it, or says why no configuration can.
#pragma once

#include <string>
#include <vector>

#include "kbdtable/composition_table.h"
#include "services/text/code_pages.h"

namespace deadkeys {

struct ExportResult {
  bool exported = false;
  std::string configuration;  // ten lines ending in CR LF, the layout's bytes as they stand
  // How the table rebuilt from the configuration differs from the old one, one sentence each;
  // empty when it comes back byte for byte.
  std::vector<std::string> differences;
  std::string refusal;  // when nothing is exported: why, naming the first entry at fault
};

// A table in the order the program writes it (each dead key's entries together, in the dead
// keys' order, each ending with its space entry) comes back exactly. Another gives the same
// compositions in that order; a dead key without a space entry gets one giving the dead key.
// Whether the text carries the table is settled by reading it back with the program's reader.
ExportResult ExportConfiguration(const CompositionTable& table, CodePage code_page);

}  // namespace deadkeys
