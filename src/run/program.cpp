#include "run/program.h"

#include <new>
#include <string>
#include <utility>

#include "run/entry_dialogue.h"
#include "run/error_trap.h"
#include "run/update_run.h"
#include "services/text/error.h"

namespace deadkeys {

namespace {

// The facts known only where the error was caught, before the trap prints and ends the run.
void NoteError(RunContext& run, int error_number) {
  run.ending.kind = RunEnding::Kind::kError;
  run.ending.error_number = error_number;
  run.ending.stage = run.stage;
  if (error_number == kIllegalFunctionCall && run.stage == kStageSettingScreen) {
    run.ending.display = run.console.WhyNoGraphicsMode();
  }
}

void HandOver(RunContext& run, RunEnding* ending) {
  if (!ending) return;
  run.ending.files = run.files.facts();
  run.ending.reply = std::string(run.console.last_reply().View());
  *ending = std::move(run.ending);
}

}  // namespace

int RunProgram(Console& console, FileServices& files, RunEnding* ending) {
  RunContext run{console, files};
  try {
    // The error trap is armed once, here, before anything else happens.
    try {
      KeyboardSelection selection = RunEntryDialogue(run);
      RunUpdate(run, selection);
    } catch (const RaisedError& error) {
      NoteError(run, error.number);
      HandleError(run, error.number);
    } catch (const std::bad_alloc&) {
      NoteError(run, kOutOfMemory);
      HandleError(run, kOutOfMemory);
    }
  } catch (const RunEnded& end) {
    HandOver(run, ending);
    return end.status;
  }
}

}  // namespace deadkeys
