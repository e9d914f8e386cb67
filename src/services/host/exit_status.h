// How both programs end, as the host sees it.
#pragma once

namespace deadkeys {

enum ExitStatus : int {
  kExitDone = 0,        // deadkeys: nothing to do or the update completed; kbdtable: nothing wrong
  kExitFailed = 1,      // deadkeys: the error trap or a refusal; kbdtable: problems found, or a
                        // file it could not read or write
  kExitBadOptions = 2,  // a command line that cannot be used
};

// A run that a signal ends exits with this base plus the signal's number, as a shell reports a
// process killed by it; the Windows host gives its console events the same numbers.
inline constexpr int kSignalExitBase = 128;
constexpr int SignalExitStatus(int signal_number) { return kSignalExitBase + signal_number; }

}  // namespace deadkeys
