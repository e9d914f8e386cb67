// The entry dialogue: the screen set up, the introduction, the keyboard question.
#pragma once

#include "layout/known_layouts.h"
#include "run/run_context.h"

namespace deadkeys {

// Asks until the reply is 0 or picks a known layout; returns the layout (also kept in run), or
// none after 0, once the screen says that nothing was done.
const KnownLayout* RunEntryDialogue(RunContext& run);

}  // namespace deadkeys
