// The console services of the program: the screen operations, the keyboard prompts and the
// two-second pause, on a Screen model shown through the host's Display, Keyboard and Timer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "services/host/display.h"
#include "services/host/keyboard.h"
#include "services/host/timer.h"
#include "services/screen/screen.h"
#include "services/text/byte_string.h"

namespace deadkeys {

class Console {
 public:
  static constexpr int kGraphicsMode = 12;
  static constexpr int kMaxReplyLength = 255;

  Console(Display& display, Keyboard& keyboard, Timer& timer);

  // Switches to the graphics mode and clears it; raises 5 on a display that cannot take it,
  // before anything changes. Nothing happens when the mode is already set.
  void SetScreenMode(int mode);
  void ClearScreen();
  // Text colour, and palette register 0 from the background argument (its low six bits);
  // the other registers take their defaults.
  void SetColours(int text_colour, int background);
  void PrintText(const ByteString& text);
  void NewLine();
  // A blank or "-", the digits, a blank.
  void PrintNumber(int value);
  // Blanks up to the next 14-column zone start; from column 57 on, a new row instead.
  void PrintZoneGap();
  // The prompt, "? ", a reply read from the keyboard, then the next row.
  double AskNumber(const ByteString& prompt);
  ByteString AskText(const ByteString& prompt);
  // Sleeps for the given seconds of the 18.2 Hz tick, rounded to whole ticks.
  void WaitSeconds(int seconds);

  // Rows printed while this is on are kept, to be shown again should the graphics mode
  // vanish at the end of the run before they can be read.
  void SetLasting(bool lasting) { lasting_ = lasting; }
  // Ends the console's part of the run: default palette, start-up mode, terminal given back.
  void Finish();

  const Screen& screen() const { return screen_; }
  // The last reply typed at a prompt, as typed.
  const ByteString& last_reply() const { return last_reply_; }
  // Why a reply could not be read, when a prompt raised 72 for it.
  const std::optional<std::string>& reply_read_failure() const { return reply_read_failure_; }
  // Why the graphics mode could not be set, when it could not.
  GraphicsModeRefusal WhyNoGraphicsMode() { return display_.WhyNoGraphicsMode(); }

 private:
  ByteString ReadReply(const ByteString& prompt);
  // The screen to write on; before the graphics mode, its cursor first goes where the
  // display's own stands.
  Screen& Output();
  void Refresh();

  Display& display_;
  Keyboard& keyboard_;
  Timer& timer_;
  Screen screen_;
  bool graphics_mode_ = false;
  bool lasting_ = false;
  bool input_ended_ = false;
  bool start_column_placed_ = false;
  std::optional<std::string> reply_read_failure_;
  std::vector<ByteString> lasting_rows_;
  ByteString last_reply_;
  std::vector<ByteString> finished_rows_;  // kept between refreshes for its room
};

}  // namespace deadkeys
