// What the entry points ask of the Windows host by name: the standard streams and the
// arguments made ready, the console session, the editor's console, the host's files and its
// environment.
#include <windows.h>

#include <iostream>

#include "services/files/history_place.h"
#include "services/host/host_factory.h"
#include "services/host/program_start.h"
#include "services/host/standard_streams.h"
#include "services/win32/console_host_win32.h"
#include "services/win32/console_stream_win32.h"
#include "services/win32/editor_terminal_win32.h"
#include "services/win32/host_files_win32.h"
#include "services/win32/wide_text_win32.h"

namespace deadkeys {

// Nothing to open: Windows never gives a file the program opens the place of a missing
// standard handle, and a missing one fails every read (the input ends) and every write (the
// transcript is dropped), as the null device would.
void OpenMissingStandardStreams() {}

// Through std::cerr, which shows a console the characters (see ShowStreamsOnConsoles).
TextOutput& StandardError() {
  static class : public TextOutput {
   public:
    bool Write(std::string_view bytes) override {
      std::cerr.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      return static_cast<bool>(std::cerr.flush());
    }
  } error;
  return error;
}

std::vector<std::string> StartHostProgram(int, char**) {
  SetBinaryStdio();
  ShowStreamsOnConsoles();
  return Utf8Arguments();
}

std::unique_ptr<ConsoleSession> MakeConsoleSession() {
  return std::make_unique<Win32ConsoleHost>();
}

std::unique_ptr<HostFiles> MakeHostFiles() { return std::make_unique<Win32HostFiles>(); }

namespace {

class Win32Environment final : public Environment {
 public:
  // Through the wide call: a value in any language, not only the ANSI code page's.
  std::optional<std::string> Variable(const std::string& name) const override {
    std::wstring wide_name = WideFromUtf8(name);
    DWORD length = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (length == 0) return std::nullopt;
    std::wstring value(length, L'\0');
    length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), length);
    if (length >= value.size()) return std::nullopt;
    value.resize(length);
    return Utf8FromWide(value);
  }
};

}  // namespace

std::unique_ptr<Environment> MakeEnvironment() { return std::make_unique<Win32Environment>(); }

HistoryPlace HostHistoryPlace(const Environment& environment) {
  return WindowsHistoryPlace(environment);
}

std::unique_ptr<EditorTerminal> MakeEditorTerminal(std::string* why_not) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (std::optional<std::string> why = WhyNoEditorConsole(input, output)) {
    *why_not = *why;
    return nullptr;
  }
  return std::make_unique<Win32EditorTerminal>(input, output);
}

}  // namespace deadkeys
