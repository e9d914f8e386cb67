/*
 * Picks the parts of a console run from what each standard stream turns out to be. Input and
 * output are tested separately, so console keys can go with a transcript and redirected input with
 * the grid. Raw input is taken first, then one of the two displays is built, then the keyboard,
 * whose waiting callback drives the grid's cursor.
 */
#include "services/win32/console_host_win32.h"

#include <windows.h>

#include "services/console/transcript_display.h"
#include "services/host/standard_streams.h"
#include "services/win32/console_display_win32.h"
#include "services/win32/console_state_win32.h"
#include "services/win32/keyboard_win32.h"
#include "services/win32/timer_win32.h"
#include "services/win32/write_all_win32.h"

namespace deadkeys {

namespace {

// GetConsoleMode fails for files and pipes, so its success is the test and the mode itself is
// unused.
bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

struct Win32ConsoleHost::State {
  State()
      : input(GetStdHandle(STD_INPUT_HANDLE)),
        output(GetStdHandle(STD_OUTPUT_HANDLE)),
        console_state(input, output),
        transcript_output(output) {
    // Taken at once, so that keys typed ahead are kept.
    bool input_is_console = console_state.InputIsConsole();
    if (input_is_console) console_state.Apply({TerminalChange::kRawInput});
    if (IsConsole(output)) {
      console_display = std::make_unique<ConsoleDisplay>(output, console_state);
    } else {
      transcript =
          std::make_unique<TranscriptDisplay>(transcript_output, console_state, StandardError());
    }
    if (input_is_console) {
      std::function<void(bool)> waiting;
      // Capturing this is sound because the state stays at one heap address, and the keyboard,
      // declared after the display, is destroyed before it. With a transcript the callback stays
      // empty.
      if (console_display) waiting = [this](bool w) { console_display->SetWaitingForKey(w); };
      keyboard = std::make_unique<ConsoleKeyboard>(input, waiting);
    } else {
      keyboard = std::make_unique<StreamKeyboard>(input);
    }
  }

  Display& display() {
    if (console_display) return *console_display;
    return *transcript;
  }

  // Both handles are declared first because members are initialised in declaration order and the
  // console state is built from them.
  HANDLE input;
  HANDLE output;
  // First in, last out: the console is given back after everything that writes to it is gone.
  ConsoleState console_state;
  HandleTextOutput transcript_output;
  std::unique_ptr<ConsoleDisplay> console_display;
  std::unique_ptr<TranscriptDisplay> transcript;
  std::unique_ptr<Keyboard> keyboard;
  Win32Timer timer;
};

Win32ConsoleHost::Win32ConsoleHost() : state_(std::make_unique<State>()) {}

// Defined here, where State is complete, as unique_ptr needs to delete it.
Win32ConsoleHost::~Win32ConsoleHost() = default;

ConsoleHost Win32ConsoleHost::Parts() {
  return ConsoleHost{state_->display(), *state_->keyboard, state_->timer};
}

}  // namespace deadkeys
