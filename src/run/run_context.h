// What one run shares between its steps: the console, the files and the stage marker that
// tells the error trap where a failure happened; and the way a run ends.
#pragma once

#include <string>

#include "services/console/console.h"
#include "services/files/files.h"

namespace deadkeys {

// Where the run stands, as the error trap reports it.
enum RunStage : int {
  kStageOpeningLayout = 1,
  kStageUpdating = 2,  // from the opening of the configuration file to the end
  kStageDialogue = 3,
  kStageSettingScreen = 4,
};

enum ExitStatus : int {
  kExitDone = 0,       // nothing to do, or the update completed
  kExitFailed = 1,     // the error trap or a refusal ended the run
  kExitBadOptions = 2,
};

struct RunContext {
  Console& console;
  FileServices& files;
  int stage = kStageSettingScreen;
  // "sp" or "po" once the keyboard is chosen; names the files in the trap's messages.
  std::string language_code = "sp";
};

// Thrown by EndRun; caught where the run started, which returns the status.
struct RunEnded {
  int status;
};

// Several line ends in a row, as the screens are laid out.
inline void NewLines(Console& console, int count) {
  for (int i = 0; i < count; ++i) console.NewLine();
}

// Closes every file, gives the display back and ends the run.
[[noreturn]] void EndRun(RunContext& run, int status);

// Prints lines that refuse the update (each on its own row, kept for the normal screen
// should the display's mode vanish with them) and ends the run as failed.
[[noreturn]] void Refuse(RunContext& run, std::initializer_list<ByteString> lines);

}  // namespace deadkeys
