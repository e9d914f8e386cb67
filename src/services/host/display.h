// What the console needs of the host's screen: a place to show the grid in the graphics mode,
// and plain lines for everything shown outside it.
#pragma once

#include <vector>

#include "services/screen/screen.h"
#include "services/text/byte_string.h"

namespace deadkeys {

// Why a display cannot show the graphics mode, for the explanation after the run.
struct GraphicsModeRefusal {
  enum class Cause { kUnknown, kNoTerminalType, kDumbTerminal, kSizeUnknown, kWindowTooSmall };
  Cause cause = Cause::kUnknown;
  int rows = 0;  // the window found, for kWindowTooSmall
  int columns = 0;
  int rows_needed = 0;
  int columns_needed = 0;
};

class Display {
 public:
  virtual ~Display() = default;

  // Whether the host can show the graphics mode's grid; asked before anything changes.
  virtual bool CanTakeGraphicsMode() = 0;
  // After CanTakeGraphicsMode said no: why, as far as the host can tell.
  virtual GraphicsModeRefusal WhyNoGraphicsMode() { return {}; }
  virtual void EnterGraphicsMode() = 0;
  // The column (from 1) where the host's own cursor stands before the graphics mode, where
  // output made before it begins; 1 when the host cannot tell. Asked only for such output.
  virtual int StartUpCursorColumn() { return 1; }
  // The grid, cursor or palette changed; shown at once while in the graphics mode.
  virtual void Show(const Screen& screen) = 0;
  // A row of text the cursor has left, in writing order (code page 437 bytes). Hosts that
  // show plain lines (outside the graphics mode, or a transcript) write it.
  virtual void FinishRow(const ByteString& row) = 0;
  // The program is about to wait (for a reply, or in the pause): what it wrote must be seen
  // now. For a display that holds rows back to write them together.
  virtual void BeforeWait() {}
  // The end of the run: back to the start-up mode, terminal given back. When the graphics
  // mode was shown and has vanished with it, the lasting rows (messages the user must still
  // be able to read) are written once more on the normal screen.
  virtual void EndOfRun(const std::vector<ByteString>& lasting_rows) = 0;
};

}  // namespace deadkeys
