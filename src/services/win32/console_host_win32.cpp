#include "services/win32/console_host_win32.h"

#include <windows.h>

#include <atomic>

#include "services/console/transcript_display.h"
#include "services/win32/console_display_win32.h"
#include "services/win32/control_events_win32.h"
#include "services/win32/keyboard_win32.h"
#include "services/win32/timer_win32.h"
#include "services/win32/write_all_win32.h"

namespace deadkeys {

namespace {

// What the console looked like at start, for the normal ending and for a control event's
// (which runs on another thread, at any moment: only console calls on plain values here).
struct SavedConsole {
  HANDLE input = nullptr;
  DWORD input_mode = 0;
  std::atomic<bool> input_taken{false};
  HANDLE output = nullptr;
  std::atomic<bool> grid_shown{false};
};
SavedConsole saved;

void RestoreInput() {
  if (saved.input_taken.exchange(false)) SetConsoleMode(saved.input, saved.input_mode);
}

void RestoreConsole() {
  if (saved.grid_shown.exchange(false)) SetConsoleActiveScreenBuffer(saved.output);
  RestoreInput();
}

bool IsConsole(HANDLE handle, DWORD* mode) { return GetConsoleMode(handle, mode) != 0; }

}  // namespace

struct Win32ConsoleHost::State {
  State() : transcript_output(GetStdHandle(STD_OUTPUT_HANDLE)) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    saved.output = output;
    saved.input = input;
    InstallControlHandler();
    SetControlRestore(&RestoreConsole);

    DWORD mode = 0;
    bool input_is_console = IsConsole(input, &mode);
    if (input_is_console) {
      // Keys one by one, unechoed, Ctrl-C among them; taken at once so type-ahead is kept.
      saved.input_mode = mode;
      DWORD raw = mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                              ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT);
      if (SetConsoleMode(input, raw)) saved.input_taken = true;
    }
    DWORD output_mode = 0;
    if (IsConsole(output, &output_mode)) {
      ConsoleDisplayHooks hooks{[](void* buffer) { saved.grid_shown = buffer != nullptr; }, &RestoreInput};
      console_display = std::make_unique<ConsoleDisplay>(output, hooks);
    } else {
      transcript = std::make_unique<TranscriptDisplay>(transcript_output, &RestoreInput);
    }
    if (input_is_console) {
      std::function<void(bool)> waiting;
      if (console_display) waiting = [this](bool w) { console_display->SetWaitingForKey(w); };
      keyboard = std::make_unique<ConsoleKeyboard>(input, waiting);
    } else {
      keyboard = std::make_unique<StreamKeyboard>(input);
    }
  }

  ~State() {
    console_display.reset();
    RestoreConsole();
    SetControlRestore(nullptr);
  }

  Display& display() {
    if (console_display) return *console_display;
    return *transcript;
  }

  HandleTextOutput transcript_output;
  std::unique_ptr<ConsoleDisplay> console_display;
  std::unique_ptr<TranscriptDisplay> transcript;
  std::unique_ptr<Keyboard> keyboard;
  Win32Timer timer;
};

Win32ConsoleHost::Win32ConsoleHost() : state_(std::make_unique<State>()) {}

Win32ConsoleHost::~Win32ConsoleHost() = default;

ConsoleHost Win32ConsoleHost::Parts() { return ConsoleHost{state_->display(), *state_->keyboard, state_->timer}; }

}  // namespace deadkeys
