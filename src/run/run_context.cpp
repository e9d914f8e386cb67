/*
 * Ends a run by closing its files before giving the display back, and prints refusals that outlast
 * the graphics mode.
 */
#include "run/run_context.h"

namespace deadkeys {

int EndRun(RunContext& run, int status) {
  run.files.CloseAll();
  run.console.Finish();
  return status;
}

int Refuse(RunContext& run, std::initializer_list<ByteString> lines) {
  run.console.SetLasting(true);
  for (const ByteString& line : lines) {
    run.console.PrintText(line);
    run.console.NewLine();
  }
  return kExitFailed;
}

}  // namespace deadkeys
