// How a run ended and what it knew at that moment: the error number and stage, the refusal,
// the files and their paths, the counts. Filled where each fact is found, read once after the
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
    kNoAction,             // reply 0
    kCompleted,            // the layout file was rewritten
    kError,                // the error trap ended the run
    kRefused,              // the rewrite plan refused, on the screen
    kOtherVersionRefused,  // the version question was not answered "s"
  };
  Kind kind = Kind::kNoAction;
  int error_number = 0;
  int stage = 0;

  std::string keyboard;          // "Spanish" or "Portuguese", once chosen
  int expected_table_start = 0;  // where that keyboard's layout has its entries
  int table_start = 0;           // where the layout's entries start, once found
  int entries = -1;              // the results the configuration gives, once read
  std::string layout_start;      // the layout's first two bytes (fewer when it is shorter)
  // Why the rewrite was refused, also when the refusal went to the error trap.
  std::optional<RewriteRefusal> refusal;

  std::string reply;            // the last reply typed, as typed
  GraphicsModeRefusal display;  // why the screen could not be set up
  // Why a reply could not be read (the error trap then said 72), when it could not.
  std::optional<std::string> reply_read_failure;
  FileFacts files;
};

}  // namespace deadkeys
