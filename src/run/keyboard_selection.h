// What the entry dialogue settles for the update: the keyboard and what follows from it.
#pragma once

#include "services/text/byte_string.h"

namespace deadkeys {

struct KeyboardSelection {
  float keyboard_choice = 0;     // 1 Spanish, 2 Portuguese
  int expected_table_start = 0;  // where this keyboard's layout file has its entries
  ByteString layout_path;        // c:\windows\system\kbd??.kbd
  ByteString config_path;        // c:\windows\system\kbd??.txt
};

}  // namespace deadkeys
