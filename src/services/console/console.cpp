/*
 * Carries the run's output to the display by way of a Screen model, and reads replies with their
 * echo on that same model. A printing call changes the model, then Refresh hands finished rows to
 * the display and, in the graphics mode, shows the screen as a whole. Rows finished while lasting
 * is on are also collected, and Finish, the last call of a run, passes them to the display.
 */
#include "services/console/console.h"

#include <cmath>
#include <string>
#include <utility>

#include "services/text/error.h"
#include "services/text/reply_readers.h"

namespace deadkeys {

Console::Console(Display& display, Keyboard& keyboard, Timer& timer)
    : display_(display), keyboard_(keyboard), timer_(timer) {}

void Console::SetScreenMode(int mode) {
  if (graphics_mode_) return;
  if (mode != kGraphicsMode || !display_.CanTakeGraphicsMode()) RaiseError(kIllegalFunctionCall);
  Refresh();  // what was written in the start-up mode stays there
  display_.EnterGraphicsMode();
  graphics_mode_ = true;
  // A default Screen matches the blank first frame that TerminalDisplay paints on entering the
  // mode.
  screen_ = Screen();
  Refresh();
}

void Console::ClearScreen() {
  screen_.Clear();
  Refresh();
}

void Console::SetColours(int text_colour, int background) {
  screen_.SetTextColour(static_cast<std::uint8_t>(text_colour & 15));
  for (int index = 1; index < Screen::kPaletteSize; ++index) {
    screen_.SetRegister(index, Screen::kDefaultPalette[index]);
  }
  screen_.SetRegister(0, static_cast<std::uint8_t>(background & 63));
  Refresh();
}

void Console::PrintText(const ByteString& text) {
  Output().Print(text.View());
  Refresh();
}

void Console::NewLine() {
  Output().NewLine();
  Refresh();
}

void Console::PrintNumber(int value) {
  // Widened before abs, since the smallest int has no positive counterpart in int.
  std::string digits = std::to_string(std::abs(static_cast<long long>(value)));
  Output().Print((value < 0 ? "-" : " ") + digits + " ");
  Refresh();
}

void Console::PrintZoneGap() {
  constexpr int kZoneWidth = 14;
  constexpr int kLastZoneStart = 57;
  if (Output().Column() >= kLastZoneStart) {
    screen_.NewLine();
  } else {
    // Column 20 has 19 columns used, 5 of them in the second zone, so 9 blanks lead to column 29;
    // a zone start gets a full 14.
    int used = screen_.Column() - 1;
    screen_.PrintRaw(std::string(kZoneWidth - used % kZoneWidth, ' '));
  }
  Refresh();
}

double Console::AskNumber(const ByteString& prompt) {
  return ReadNumberReply(ReadReply(prompt).View());
}

ByteString Console::AskText(const ByteString& prompt) {
  return ReadTextReply(ReadReply(prompt).View());
}

ByteString Console::ReadReply(const ByteString& prompt) {
  Output().PrintRaw(prompt.View());
  screen_.PrintRaw("? ");
  Refresh();
  display_.BeforeWait();
  std::string reply;
  // Once the input has ended, later prompts skip the loop and return an empty reply without
  // waiting for a key.
  while (!input_ended_) {
    Key key = keyboard_.ReadKey();
    if (key.kind == Key::kEnter) break;
    if (key.kind == Key::kEndOfInput) {
      input_ended_ = true;
      break;
    }
    if (key.kind == Key::kReadFailed) {
      // A reply that could not be read is no reply, not even an empty one. Its row ends as a
      // reply's would, so that the trap's message stands on a row of its own.
      reply_read_failure_ = keyboard_.ReadFailure();
      screen_.NewLine();
      Refresh();
      RaiseError(kMediaError);
    }
    if (key.kind == Key::kEraseLast || key.kind == Key::kEraseAll) {
      // Erasing the last byte of "abc" keeps 2; erasing all, or erasing in an empty reply, keeps
      // 0.
      std::size_t keep = key.kind == Key::kEraseLast && !reply.empty() ? reply.size() - 1 : 0;
      while (reply.size() > keep) {
        reply.pop_back();
        screen_.EraseBack();
      }
    } else if (reply.size() < static_cast<std::size_t>(kMaxReplyLength)) {
      reply += static_cast<char>(key.byte);
      screen_.PrintRaw(std::string_view(&reply.back(), 1));
    }
    Refresh();
  }
  screen_.NewLine();
  Refresh();
  last_reply_ = ByteString(std::move(reply));
  return last_reply_;
}

void Console::WaitSeconds(int seconds) {
  display_.BeforeWait();
  // Two seconds make 36.4 ticks, rounded to 36.
  timer_.WaitTicks(static_cast<int>(std::lround(seconds * Timer::kTicksPerSecond)));
}

void Console::Finish() {
  // Refresh only takes finished rows, so text without a line end would be lost if it were not
  // taken here.
  if (screen_.HasPendingRow()) {
    ByteString row = screen_.TakePendingRow();
    if (lasting_ && !row.Empty()) lasting_rows_.push_back(row);
    display_.FinishRow(row);
  }
  if (graphics_mode_) {
    for (int index = 0; index < Screen::kPaletteSize; ++index) {
      screen_.SetRegister(index, Screen::kDefaultPalette[index]);
    }
    Refresh();
  }
  // Without the graphics mode the rows already went out as ordinary lines, so none is handed over
  // again.
  display_.EndOfRun(graphics_mode_ ? lasting_rows_ : std::vector<ByteString>{});
}

Screen& Console::Output() {
  // Asked once and only for output before the mode: the mode clears the screen anyway.
  if (!graphics_mode_ && !start_column_placed_) {
    start_column_placed_ = true;
    screen_.StartAtColumn(display_.StartUpCursorColumn());
  }
  return screen_;
}

void Console::Refresh() {
  screen_.TakeFinishedRows(&finished_rows_);
  for (ByteString& row : finished_rows_) {
    if (lasting_ && !row.Empty()) lasting_rows_.push_back(row);
    display_.FinishRow(row);
  }
  if (graphics_mode_) display_.Show(screen_);
}

}  // namespace deadkeys
