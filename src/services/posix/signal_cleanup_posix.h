// The one file a signal must not leave behind: the staging file of a rewrite in progress.
// Kept in static storage so that a signal handler can remove it safely.
#pragma once

#include <signal.h>

#include <string>

namespace deadkeys {

// Records the staging file; a path too long to record is refused (returns false). An ending
// signal the program has no handler for (kbdtable has none) then removes the file before it
// ends the program as it would have; clearing gives that signal its default action back.
bool SetSignalCleanupFile(const std::string& path);
void ClearSignalCleanupFile();
// Removes the recorded file, if any; async-signal-safe, for signal handlers only.
void RemoveSignalCleanupFile();

// Holds back the ending signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT) while it lives, so that a
// step such as the rename of a staging file and the forgetting of its name is never cut in two.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace deadkeys
