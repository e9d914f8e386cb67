// The console control events that end a run (Ctrl-Break, Ctrl-C when it is not read as a key,
// the window closed, log-off, shut-down). The handler runs on a thread of its own: it waits
// for any step held against it, removes the staging file of a rewrite in progress, gives the
// console back and ends the process.
#pragma once

#include <string>

namespace deadkeys {

// The exit status for an event, as the POSIX host gives 128 + the signal: Ctrl-C and
// Ctrl-Break as SIGINT, closing the window as SIGHUP, log-off and shut-down as SIGTERM.
int ExitStatusForControlEvent(unsigned long event);

// Installs the handler (once; later calls do nothing): by the console's owner, and before a
// staging file is made.
void InstallControlHandler();

// The one staging file the handler removes; only one may be recorded at a time (false when
// another one is).
bool SetControlCleanupFile(const std::wstring& path);
void ClearControlCleanupFile();

// Run by the handler before the process ends, to give the console back; nullptr for none.
// It must only call console functions (it runs while the main thread is stopped anywhere).
void SetControlRestore(void (*restore)());

// Holds the handler back while it lives, so that a step such as renaming the staging file and
// forgetting its name is never cut in two.
class ControlEventsHeld {
 public:
  ControlEventsHeld();
  ~ControlEventsHeld();
  ControlEventsHeld(const ControlEventsHeld&) = delete;
  ControlEventsHeld& operator=(const ControlEventsHeld&) = delete;
};

}  // namespace deadkeys
