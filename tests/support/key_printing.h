// Keys as GoogleTest prints them in a failure message: "Enter", "byte 161", "character U+00E9".
#pragma once

#include <ostream>

#include "services/host/editor_terminal.h"
#include "services/host/keyboard.h"

namespace deadkeys {

void PrintTo(const Key& key, std::ostream* out);
void PrintTo(const EditorKey& key, std::ostream* out);

}  // namespace deadkeys
