// The editor's terminal on Windows: the console of the standard handles, its window filled by
// a screen buffer of the editor's own, its keys read as key events. The console's state is
// owned by a ConsoleState, which gives it back when this is destroyed and on a control event.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/host/editor_terminal.h"
#include "services/win32/console_display_win32.h"
#include "services/win32/console_state_win32.h"
#include "services/win32/keyboard_win32.h"

namespace deadkeys {

// The window's cells for the rows: each character in a cell (one outside the console's UTF-16
// units as U+FFFD), the highlight in reverse, the rest blank.
std::vector<ConsoleCell> ConsoleCellsOfRows(const std::vector<TextRow>& rows, WindowSize window);

class Win32EditorTerminal : public EditorTerminal {
 public:
  // The standard handles, which must be a console's (see WhyNoEditorConsole).
  Win32EditorTerminal(void* input, void* output);
  ~Win32EditorTerminal() override;
  Win32EditorTerminal(const Win32EditorTerminal&) = delete;
  Win32EditorTerminal& operator=(const Win32EditorTerminal&) = delete;

  WindowSize Size() override;
  void Show(const std::vector<TextRow>& rows) override;
  EditorKey ReadKey() override { return keyboard_.ReadKey(); }
  std::string ReadFailure() const override { return keyboard_.ReadFailure(); }

 private:
  void* output_;
  ConsoleState state_;
  void* buffer_ = nullptr;  // the editor's own screen buffer
  ConsoleEditorKeyboard keyboard_;
};

// Why the standard handles cannot hold the editor; none when they can.
std::optional<std::string> WhyNoEditorConsole(void* input, void* output);

}  // namespace deadkeys
