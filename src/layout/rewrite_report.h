// What is said once a layout file has been rewritten, by every program that rewrites one: the
// line that tells the update, and the last words of a warning about a table already written.
// Both name the way back to the old table, the undo command, when the history kept a copy.
#pragma once

#include <string>
#include <string_view>

#include "layout/known_layouts.h"

namespace deadkeys {

// The command that puts back the table a rewrite replaced, as the user types it: of the file
// at a host path (a layout on a folder drive), or of the layout of a keyboard on drive C
// (a drive that is a disk image).
std::string UndoCommand(std::string_view layout_path);
std::string UndoCommand(std::string_view drive_c, const KnownLayout& keyboard);

// "55 entries before and 27 after; to undo it: kbdtable undo KBDSP.KBD": a rewrite's entry
// counts, then the undo command when there is one.
std::string RewriteCounts(int entries_before, int entries_after, std::string_view undo);

// "KBDSP.KBD: updated from KBDSP.TXT for the Spanish layout, 55 entries before and 27 after;
// to undo it: kbdtable undo KBDSP.KBD": the files as the program names them, the old table's
// count and the new one's, and the undo command (none when no copy was kept).
std::string UpdateDone(std::string_view layout_path, std::string_view config_path,
                       const KnownLayout& keyboard, int entries_before, int entries_after,
                       std::string_view undo);

// The close of a warning about a table that has been written (deadkeys' warning after its
// update, show's flag on such a table): what to do now, as the warning says it, then the undo
// command when there is one.
std::string WrittenTableRemedy(std::string remedy, std::string_view undo);

}  // namespace deadkeys
