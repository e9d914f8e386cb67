// The entry dialogue: the screen set up, the introduction, the keyboard question; and the
// closing that ends both the no-action reply and a completed update.
#pragma once

#include "layout/known_layouts.h"
#include "run/run_context.h"

namespace deadkeys {

// Asks until the reply is 0 or picks a known layout; ends the run after 0, returns the layout
// otherwise (also kept in run).
const KnownLayout& RunEntryDialogue(RunContext& run);

// The two-second pause, the last line, the end of the run.
[[noreturn]] void Closing(RunContext& run);

}  // namespace deadkeys
