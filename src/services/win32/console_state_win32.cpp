#include "services/win32/console_state_win32.h"

#include <windows.h>

#include <atomic>

#include "services/win32/control_events_win32.h"

namespace deadkeys {

namespace {

// Plain values only: the control handler reads them on its own thread at any moment.
HANDLE input_handle = nullptr;
HANDLE output_handle = nullptr;
HANDLE grid_buffer = nullptr;
DWORD input_mode = 0;
bool report_window_events = false;
std::atomic<bool> input_taken{false};
std::atomic<bool> buffer_shown{false};

void UndoBuffer() {
  if (buffer_shown.exchange(false)) SetConsoleActiveScreenBuffer(output_handle);
}

void UndoInput() {
  if (input_taken.exchange(false)) SetConsoleMode(input_handle, input_mode);
}

}  // namespace

ConsoleState::ConsoleState(void* input, void* output, bool window_events) {
  input_handle = input;
  output_handle = output;
  report_window_events = window_events;
  InstallControlHandler();
  SetControlRestore(&ConsoleState::RestoreInEmergency);
}

ConsoleState::~ConsoleState() {
  RestoreAll();
  SetControlRestore(nullptr);
}

bool ConsoleState::InputIsConsole() const {
  DWORD mode = 0;
  return GetConsoleMode(input_handle, &mode) != 0;
}

void ConsoleState::SetGridBuffer(void* buffer) {
  if (buffer == nullptr) UndoBuffer();
  grid_buffer = buffer;
}

void ConsoleState::Apply(std::initializer_list<TerminalChange> changes) {
  for (TerminalChange change : changes) {
    DWORD mode = 0;
    switch (change) {
      case TerminalChange::kRawInput:
        // Keys one by one, unechoed, Ctrl-C among them.
        if (input_taken || !GetConsoleMode(input_handle, &mode)) break;
        input_mode = mode;  // recorded before it is marked taken, which the handler reads first
        mode &= ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                    ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT);
        if (report_window_events) mode |= ENABLE_WINDOW_INPUT;
        if (SetConsoleMode(input_handle, mode)) {
          input_taken = true;
        }
        break;
      case TerminalChange::kAlternateScreen:
        if (buffer_shown || grid_buffer == nullptr) break;
        // Marked first, so that an event from now on gives the console's own buffer back.
        buffer_shown = true;
        SetConsoleActiveScreenBuffer(grid_buffer);
        break;
      case TerminalChange::kHiddenCursor:
      case TerminalChange::kColours:
        break;  // set on the grid's own buffer, which goes away with them
    }
  }
}

void ConsoleState::RestoreAll() { RestoreInEmergency(); }

void ConsoleState::RestoreInEmergency() {
  UndoBuffer();
  UndoInput();
}

}  // namespace deadkeys
