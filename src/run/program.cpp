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

// The facts known only where the error was caught, before the trap prints and ends the run.
void NoteError(RunContext& run, int error_number) {
  run.ending.kind = RunEnding::Kind::kError;
  run.ending.error_number = error_number;
  run.ending.stage = run.stage;
  if (error_number == kIllegalFunctionCall && run.stage == kStageSettingScreen) {
    run.ending.display = run.console.WhyNoGraphicsMode();
  }
}

int HandOver(RunContext& run, RunEnding* ending, int status) {
  if (!ending) return status;
  run.ending.files = run.files.facts();
  run.ending.reply = std::string(run.console.last_reply().View());
  run.ending.reply_read_failure = run.console.reply_read_failure();
  *ending = std::move(run.ending);
  return status;
}

}  // namespace

int RunProgram(Console& console, FileServices& files, RunEnding* ending, LayoutHistory* history) {
  RunContext run{console, files};
  run.history = history;
  // The error trap is armed once, here, before anything else happens.
  try {
    return HandOver(run, ending, EndRun(run, RunSteps(run)));
  } catch (const RaisedError& error) {
    NoteError(run, error.number);
    return HandOver(run, ending, HandleError(run, error.number));
  } catch (const std::bad_alloc&) {
    NoteError(run, kOutOfMemory);
    return HandOver(run, ending, HandleError(run, kOutOfMemory));
  }
}

}  // namespace deadkeys
