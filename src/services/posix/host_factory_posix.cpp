#include "services/host/host_factory.h"
#include "services/posix/console_host_posix.h"
#include "services/posix/editor_terminal_posix.h"
#include "services/posix/host_files_posix.h"
#include "services/posix/signal_cleanup_posix.h"

namespace deadkeys {

std::unique_ptr<ConsoleSession> MakeConsoleSession() { return MakePosixConsoleHost(); }

std::unique_ptr<HostFiles> MakeHostFiles() {
  // A console session, made first, has handlers of its own; a program without one (kbdtable)
  // must not leave a staging file behind when a signal ends it.
  RemoveCleanupFileBeforeDefaultActions();
  return std::make_unique<PosixHostFiles>();
}

std::unique_ptr<EditorTerminal> MakeEditorTerminal(std::string* why_not) {
  if (std::optional<std::string> why = WhyNoEditorTerminal(STDIN_FILENO, STDOUT_FILENO)) {
    *why_not = *why;
    return nullptr;
  }
  return std::make_unique<PosixEditorTerminal>(STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace deadkeys
