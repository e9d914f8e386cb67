// What one run shares between its steps: the console, the files and the stage marker that
// tells the error trap where a failure happened; and the way a run ends. A step that ends the
// run returns the status it ends with; only raised errors leave a step by a throw.
#pragma once

#include "layout/known_layouts.h"
#include "layout/rewrite_history.h"
#include "run/run_ending.h"
#include "services/console/console.h"
#include "services/files/files.h"
#include "services/host/exit_status.h"

namespace deadkeys {

// Where the run stands, as the error trap reports it.
enum RunStage : int {
  kStageOpeningLayout = 1,
  kStageUpdating = 2,  // from the opening of the configuration file to the end
  kStageDialogue = 3,
  kStageSettingScreen = 4,
};

// The numbers the run opens its files by.
enum FileNumber : int {
  kLayoutIn = 1,   // the layout file, read
  kConfigIn = 2,   // the configuration file
  kLayoutOut = 3,  // the layout file, written
};

struct RunContext {
  Console& console;
  FileServices& files;
  int stage = kStageSettingScreen;
  // The keyboard once it is chosen; its files are named in the trap's messages.
  const KnownLayout* layout = nullptr;
  // What the run has found so far, for the explanation after it.
  RunEnding ending{};
  // Where the old layout is kept before it is rewritten; none keeps no copy.
  LayoutHistory* history = nullptr;
};

// Several line ends in a row, as the screens are laid out.
inline void NewLines(Console& console, int count) {
  for (int i = 0; i < count; ++i) console.NewLine();
}

// The end of every run: every file closed, the display given back. Returns status.
int EndRun(RunContext& run, int status);

// Prints lines that refuse the update (each on its own row, kept for the normal screen
// should the display's mode vanish with them); returns the failed status to end the run with.
[[nodiscard]] int Refuse(RunContext& run, std::initializer_list<ByteString> lines);

}  // namespace deadkeys
