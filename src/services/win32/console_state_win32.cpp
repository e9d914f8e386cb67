#include "services/win32/console_state_win32.h"

#include <windows.h>

#include <atomic>

#include "services/win32/control_events_win32.h"

namespace deadkeys {

namespace {

// Plain values only: the control handler reads them on its own thread at any moment.
HANDLE input_handle = nullptr;
HANDLE output_handle = nullptr;
DWORD input_mode = 0;
std::atomic<bool> input_taken{false};
std::atomic<bool> buffer_shown{false};

void UndoBuffer() {
  if (buffer_shown.exchange(false)) SetConsoleActiveScreenBuffer(output_handle);
}

void UndoInput() {
  if (input_taken.exchange(false)) SetConsoleMode(input_handle, input_mode);
}

}  // namespace

ConsoleState::ConsoleState(void* input, void* output) {
  input_handle = input;
  output_handle = output;
  InstallControlHandler();
  SetControlRestore(&ConsoleState::RestoreInEmergency);
}

ConsoleState::~ConsoleState() {
  RestoreAll();
  SetControlRestore(nullptr);
}

bool ConsoleState::TakeRawInput() {
  DWORD mode = 0;
  if (!GetConsoleMode(input_handle, &mode)) return false;
  if (input_taken) return true;
  input_mode = mode;  // recorded before it is marked taken, which the handler reads first
  DWORD raw = mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                          ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT);
  if (SetConsoleMode(input_handle, raw)) input_taken = true;
  return true;
}

void ConsoleState::ShowBuffer(void* buffer) {
  if (buffer == nullptr) {
    UndoBuffer();
    return;
  }
  // Marked first, so that an event from now on gives the console's own buffer back.
  buffer_shown = true;
  SetConsoleActiveScreenBuffer(buffer);
}

void ConsoleState::RestoreAll() { RestoreInEmergency(); }

void ConsoleState::RestoreInEmergency() {
  UndoBuffer();
  UndoInput();
}

}  // namespace deadkeys
