// The problems of a configuration file found without writing anything, each tied to the line
// it is on, as a compiler reports them ("kbdsp.txt:4: ..."), and the verdict on each: an error
// the file is rejected for, or a warning about what deadkeys writes as it stands anyway.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "services/text/code_pages.h"

namespace deadkeys {

struct CheckMessage {
  int line = 0;
  std::string text;
  // Rejected: what was written would not be what the file says (or deadkeys refuses it). A
  // warning names what is written as it stands and does what the file says: a base character
  // repeated, bytes past what is read, a zero byte the rewrite accepts, a 0x1A.
  bool error = true;
  bool utf8 = false;  // the line looks like UTF-8
};

// Every problem of the file's first ten lines, in line order.
std::vector<CheckMessage> CheckConfigurationFile(std::string_view file, CodePage code_page);

// The first message the file is rejected for; none when check only warns.
const CheckMessage* FirstError(const std::vector<CheckMessage>& messages);

// Adds "kbdsp.txt:4: text" to out.
void AppendCheckMessage(std::string& out, std::string_view file_name, const CheckMessage& message);

}  // namespace deadkeys
