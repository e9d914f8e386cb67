// The update itself, once the keyboard is chosen: the two files opened in a fixed order,
// the layout loaded and checked, the configuration read, the table built and written, and
// the completion screen.
#pragma once

#include "layout/known_layouts.h"
#include "run/run_context.h"

namespace deadkeys {

// Returns kExitDone once the completion screen is shown, kExitFailed after a refusal.
[[nodiscard]] int RunUpdate(RunContext& run, const KnownLayout& layout);

}  // namespace deadkeys
