#include "run/run_context.h"

namespace deadkeys {

void EndRun(RunContext& run, int status) {
  run.files.CloseAll();
  run.console.Finish();
  throw RunEnded{status};
}

void Refuse(RunContext& run, std::initializer_list<ByteString> lines) {
  run.console.SetLasting(true);
  for (const ByteString& line : lines) {
    run.console.PrintText(line);
    run.console.NewLine();
  }
  EndRun(run, kExitFailed);
}

}  // namespace deadkeys
