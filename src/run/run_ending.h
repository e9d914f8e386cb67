// How a run ended and what it knew at that moment: the error number and stage, the refusal
// and its facts, the files and their paths. Filled where each fact is found, read once after the
// run, when the terminal is back, to explain the ending; the screens never depend on it.
#pragma once

#include <optional>
#include <string>

#include "layout/rewrite_plan.h"
#include "services/files/files.h"
#include "services/host/display.h"

namespace deadkeys {

struct RunEnding {
  enum class Kind {
    kNoAction,          // reply 0
    kCompleted,         // the layout file was rewritten
    kError,             // the error trap ended the run
    kRefused,           // the rewrite plan refused, on the screen (the version question
                        // not answered "s" among its refusals)
    kChangedMeanwhile,  // another program replaced or changed the layout before the rewrite
  };
  Kind kind = Kind::kNoAction;
  int error_number = 0;
  int stage = 0;

  // Why the rewrite was refused, with the facts found, also when the refusal went to the error
  // trap.
  std::optional<RewriteRefusal> refusal;
  // A completed update: the layout chosen, and the old and the new table's entry counts.
  const KnownLayout* keyboard = nullptr;
  int entries_before = 0;
  int entries_after = 0;
  // Whether the history kept a copy of the old layout before the rewrite (the undo command is
  // then named), and when it could not, why.
  bool copy_kept = false;
  std::string copy_not_kept;

  std::string reply;            // the last reply typed, as typed
  GraphicsModeRefusal display;  // why the screen could not be set up
  // Why a reply could not be read (the error trap then said 72), when it could not.
  std::optional<std::string> reply_read_failure;
  FileFacts files;
};

}  // namespace deadkeys
