// What the entry points ask of the POSIX host by name: the standard streams made safe, the
// console session, the editor's terminal, the host's files and its environment.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "services/files/history_place.h"
#include "services/host/host_factory.h"
#include "services/host/standard_streams.h"
#include "services/posix/console_host_posix.h"
#include "services/posix/editor_terminal_posix.h"
#include "services/posix/host_files_posix.h"
#include "services/posix/signal_cleanup_posix.h"
#include "services/posix/write_all_posix.h"

namespace deadkeys {

void OpenMissingStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    // The lowest free descriptor is the closed one, as the lower ones are open by now.
    int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) close(opened);  // not ours to fill: leave it
  }
}

TextOutput& StandardError() {
  static FdTextOutput error(STDERR_FILENO);
  return error;
}

std::unique_ptr<ConsoleSession> MakeConsoleSession() { return MakePosixConsoleHost(); }

std::unique_ptr<HostFiles> MakeHostFiles() {
  // No program dies of a write: a closed pipe or the file-size limit is a failed write.
  IgnoreWriteSignals();
  return std::make_unique<PosixHostFiles>();
}

namespace {

class PosixEnvironment final : public Environment {
 public:
  std::optional<std::string> Variable(const std::string& name) const override {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  }
};

}  // namespace

std::unique_ptr<Environment> MakeEnvironment() { return std::make_unique<PosixEnvironment>(); }

HistoryPlace HostHistoryPlace(const Environment& environment) {
  return PosixHistoryPlace(environment);
}

std::unique_ptr<EditorTerminal> MakeEditorTerminal(std::string* why_not) {
  if (std::optional<std::string> why = WhyNoEditorTerminal(STDIN_FILENO, STDOUT_FILENO)) {
    *why_not = *why;
    return nullptr;
  }
  return std::make_unique<PosixEditorTerminal>(STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace deadkeys
