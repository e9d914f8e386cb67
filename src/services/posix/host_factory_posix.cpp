#include "services/host/host_factory.h"
#include "services/posix/console_host_posix.h"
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

}  // namespace deadkeys
