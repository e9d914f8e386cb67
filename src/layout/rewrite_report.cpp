#include "layout/rewrite_report.h"

#include <utility>

namespace deadkeys {

std::string UpdateDone(std::string_view layout_path, std::string_view config_path,
                       const KnownLayout& keyboard, int entries_before, int entries_after) {
  return std::string(layout_path) + ": updated from " + std::string(config_path) + " for the " +
         keyboard.name + " layout, " + std::to_string(entries_before) +
         (entries_before == 1 ? " entry" : " entries") + " before and " +
         std::to_string(entries_after) + " after";
}

std::string WrittenTableRemedy(std::string remedy) { return remedy; }

}  // namespace deadkeys
