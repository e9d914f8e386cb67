// What is said once a layout file has been rewritten, by every program that rewrites one: the
// line that tells the update, and the last words of a warning about a table already written.
// Both are where the way back to the old table will be named once there is one.
#pragma once

#include <string>
#include <string_view>

#include "layout/known_layouts.h"

namespace deadkeys {

// "KBDSP.KBD: updated from KBDSP.TXT for the Spanish layout, 55 entries before and 27 after":
// the files as the program names them, the old table's count and the new one's.
std::string UpdateDone(std::string_view layout_path, std::string_view config_path,
                       const KnownLayout& keyboard, int entries_before, int entries_after);

// The close of a warning about a table that has been written (deadkeys' warning after its
// update, show's flag on such a table): what to do now, as the warning says it.
std::string WrittenTableRemedy(std::string remedy);

}  // namespace deadkeys
