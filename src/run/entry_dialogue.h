// The entry dialogue: the screen set up, the introduction, the keyboard question; and the
// closing that ends both the no-action reply and a completed update.
#pragma once

#include "run/keyboard_selection.h"
#include "run/run_context.h"

namespace deadkeys {

// Asks until the reply is 0, 1 or 2; ends the run after 0, returns the selection after 1 or 2.
KeyboardSelection RunEntryDialogue(RunContext& run);

// The two-second pause, the last line, the end of the run.
[[noreturn]] void Closing(RunContext& run);

}  // namespace deadkeys
