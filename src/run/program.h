// One whole run of deadkeys on the given console and files, from the entry dialogue to the
// end, with the error trap armed around it.
#pragma once

#include "layout/rewrite_history.h"
#include "run/run_ending.h"
#include "services/console/console.h"
#include "services/files/files.h"

namespace deadkeys {

// Returns the exit status: 0 done, 1 ended by the error trap or a refusal. When ending is
// given, it receives how the run ended and what it knew then, to be explained afterwards.
// With a history, the old layout is kept there before it is rewritten.
int RunProgram(Console& console, FileServices& files, RunEnding* ending = nullptr,
               LayoutHistory* history = nullptr);

}  // namespace deadkeys
