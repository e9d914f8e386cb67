// Where the history of rewrites is kept: a folder of the user's own, outside every drive, from
// the environment as each host names it.
#pragma once

#include <optional>
#include <string>

#include "services/host/environment.h"

namespace deadkeys {

struct HistoryPlace {
  std::string folder;   // the store's folder; empty when the environment names none
  std::string problem;  // then: why not, in words for people
};

// $XDG_STATE_HOME/deadkeys, or $HOME/.local/state/deadkeys when XDG_STATE_HOME is unset,
// empty or relative (which the XDG rules ignore).
HistoryPlace PosixHistoryPlace(const Environment& environment);
// %LOCALAPPDATA%\deadkeys.
HistoryPlace WindowsHistoryPlace(const Environment& environment);
// The rule of the host the program runs on (defined by the host's implementation).
HistoryPlace HostHistoryPlace(const Environment& environment);

}  // namespace deadkeys
