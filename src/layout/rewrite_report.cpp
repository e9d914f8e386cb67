#include "layout/rewrite_report.h"

#include <utility>

namespace deadkeys {

std::string UndoCommand(std::string_view layout_path) {
  return "kbdtable undo " + std::string(layout_path);
}

std::string UndoCommand(std::string_view drive_c, const KnownLayout& keyboard) {
  return "kbdtable undo --drive-c " + std::string(drive_c) + " --keyboard " +
         std::to_string(keyboard.choice);
}

std::string RewriteCounts(int entries_before, int entries_after, std::string_view undo) {
  return std::to_string(entries_before) + (entries_before == 1 ? " entry" : " entries") +
         " before and " + std::to_string(entries_after) + " after" +
         (undo.empty() ? "" : "; to undo it: " + std::string(undo));
}

std::string UpdateDone(std::string_view layout_path, std::string_view config_path,
                       const KnownLayout& keyboard, int entries_before, int entries_after,
                       std::string_view undo) {
  return std::string(layout_path) + ": updated from " + std::string(config_path) + " for the " +
         keyboard.name + " layout, " + RewriteCounts(entries_before, entries_after, undo);
}

std::string WrittenTableRemedy(std::string remedy, std::string_view undo) {
  if (undo.empty()) return remedy;
  return remedy + "; or put the old table back with " + std::string(undo);
}

}  // namespace deadkeys
