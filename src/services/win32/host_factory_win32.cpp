/*
 * Makes the Windows implementations behind the host's interfaces, each owned by the caller. The
 * editor's terminal is the one that can be refused: both standard handles must be consoles before
 * its constructor may change anything on them.
 */
#include <windows.h>

#include "services/host/host_factory.h"
#include "services/win32/console_host_win32.h"
#include "services/win32/editor_terminal_win32.h"
#include "services/win32/host_files_win32.h"

namespace deadkeys {

std::unique_ptr<ConsoleSession> MakeConsoleSession() {
  return std::make_unique<Win32ConsoleHost>();
}

std::unique_ptr<HostFiles> MakeHostFiles() { return std::make_unique<Win32HostFiles>(); }

std::unique_ptr<EditorTerminal> MakeEditorTerminal(std::string* why_not) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (std::optional<std::string> why = WhyNoEditorConsole(input, output)) {
    *why_not = *why;
    // The reason is written only on this path; on success why_not is left untouched.
    return nullptr;
  }
  return std::make_unique<Win32EditorTerminal>(input, output);
}

}  // namespace deadkeys
