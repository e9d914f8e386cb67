/*
 * Picks the folder for the rewrite history from environment variables, and gives a reason in place
 * of a folder when none of them can be used.
 */
#include "services/files/history_place.h"

namespace deadkeys {

namespace {

// A variable set to nothing counts as unset, so the callers may look at the first character and
// Below at the last.
std::optional<std::string> Set(const Environment& environment, const char* name) {
  std::optional<std::string> value = environment.Variable(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

// Trailing separators are cut before one is added, so "/home/u//" gives "/home/u/deadkeys", while
// a bare "/" is kept and gives "/deadkeys".
std::string Below(std::string folder, const std::string& rest, char separator) {
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == separator)) {
    folder.pop_back();
  }
  if (folder.back() != '/' && folder.back() != separator) folder += separator;
  return folder + rest;
}

}  // namespace

HistoryPlace PosixHistoryPlace(const Environment& environment) {
  if (std::optional<std::string> state = Set(environment, "XDG_STATE_HOME");
      state && state->front() == '/') {
    return {Below(*state, "deadkeys", '/'), ""};
  }
  if (std::optional<std::string> home = Set(environment, "HOME")) {
    return {Below(*home, ".local/state/deadkeys", '/'), ""};
  }
  return {"", "neither XDG_STATE_HOME (an absolute path) nor HOME is set"};
}

HistoryPlace WindowsHistoryPlace(const Environment& environment) {
  if (std::optional<std::string> local = Set(environment, "LOCALAPPDATA")) {
    return {Below(*local, "deadkeys", '\\'), ""};
  }
  return {"", "LOCALAPPDATA is not set"};
}

}  // namespace deadkeys
