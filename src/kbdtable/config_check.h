// The problems of a configuration file found without writing anything, each tied to the line
// it is on, as a compiler reports them ("kbdsp.txt:4: ...").
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "services/text/code_pages.h"

namespace deadkeys {

struct CheckMessage {
  int line = 0;
  std::string text;
};

// Every problem of the file's first ten lines, in line order.
std::vector<CheckMessage> CheckConfigurationFile(std::string_view file, CodePage code_page);

// Adds "kbdsp.txt:4: text" to out.
void AppendCheckMessage(std::string& out, std::string_view file_name, const CheckMessage& message);

}  // namespace deadkeys
