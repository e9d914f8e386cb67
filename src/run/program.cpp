#include "run/program.h"

#include <new>

#include "run/entry_dialogue.h"
#include "run/error_trap.h"
#include "run/update_run.h"
#include "services/text/error.h"

namespace deadkeys {

int RunProgram(Console& console, FileServices& files) {
  RunContext run{console, files};
  try {
    // The error trap is armed once, here, before anything else happens.
    try {
      KeyboardSelection selection = RunEntryDialogue(run);
      RunUpdate(run, selection);
    } catch (const RaisedError& error) {
      HandleError(run, error.number);
    } catch (const std::bad_alloc&) {
      HandleError(run, kOutOfMemory);
    }
  } catch (const RunEnded& end) {
    return end.status;
  }
}

}  // namespace deadkeys
