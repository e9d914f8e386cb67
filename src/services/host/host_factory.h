// The host as the entry points see it: the console parts of the run and the host's files,
// made by the host implementation the build chooses for the platform.
#pragma once

#include <memory>
#include <string>

#include "services/host/display.h"
#include "services/host/editor_terminal.h"
#include "services/host/environment.h"
#include "services/host/host_files.h"
#include "services/host/keyboard.h"
#include "services/host/timer.h"

namespace deadkeys {

struct ConsoleHost {
  Display& display;
  Keyboard& keyboard;
  Timer& timer;
};

// The console of the run on the standard input and output, taken when it is made. Only one
// may exist at a time; destroying it gives the console back, should the run not have
// reached Display::EndOfRun.
class ConsoleSession {
 public:
  virtual ~ConsoleSession() = default;
  virtual ConsoleHost Parts() = 0;
};

std::unique_ptr<ConsoleSession> MakeConsoleSession();
std::unique_ptr<HostFiles> MakeHostFiles();
// The program's environment variables, as the host holds them.
std::unique_ptr<Environment> MakeEnvironment();
// The terminal of the standard input and output for a full-screen editor, taken when it is
// made; none, and why in `why_not`, when they are not one. Only one may exist at a time, and
// never beside a console session.
std::unique_ptr<EditorTerminal> MakeEditorTerminal(std::string* why_not);

}  // namespace deadkeys
