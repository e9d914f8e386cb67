#include "run/program.h"

#include <new>

#include "run/entry_dialogue.h"
#include "run/error_trap.h"
#include "run/update_run.h"
#include "services/text/error.h"

namespace deadkeys {

namespace {

// The two-second pause and the last line, after the no-action reply or a completed update.
void Closing(RunContext& run) {
  Console& console = run.console;
  console.WaitSeconds(2);
  console.NewLine();
  console.PrintText(ByteString("    Puede cerrar esta pantalla con click en [X]"));
  console.NewLine();
}

// The steps of a run, to the status it ends with; a raised error leaves them for the trap.
int RunSteps(RunContext& run) {
  const KnownLayout* layout = RunEntryDialogue(run);
  int status = layout ? RunUpdate(run, *layout) : kExitDone;
  if (status == kExitDone) Closing(run);
  return status;
}

}  // namespace

int RunProgram(Console& console, FileServices& files) {
  RunContext run{console, files};
  // The error trap is armed once, here, before anything else happens.
  try {
    return EndRun(run, RunSteps(run));
  } catch (const RaisedError& error) {
    return HandleError(run, error.number);
  } catch (const std::bad_alloc&) {
    return HandleError(run, kOutOfMemory);
  }
}

}  // namespace deadkeys
