// The question asked when the table does not start where this keyboard's layout has it.
#pragma once

#include "services/console/console.h"

namespace deadkeys {

// Asks whether to go on with another version of the layout file; only the reply "s" goes on.
bool ConfirmOtherVersion(Console& console);

}  // namespace deadkeys
