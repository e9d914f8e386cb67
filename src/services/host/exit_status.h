// How both programs end, as the host sees it.
#pragma once

namespace deadkeys {

enum ExitStatus : int {
  kExitDone = 0,        // deadkeys: nothing to do or the update completed; kbdtable: nothing wrong
  kExitFailed = 1,      // deadkeys: the error trap or a refusal; kbdtable: problems found, or a
                        // file it could not read or write
  kExitBadOptions = 2,  // a command line that cannot be used
};

}  // namespace deadkeys
