#include "services/host/host_factory.h"

#include "services/posix/console_host_posix.h"
#include "services/posix/host_files_posix.h"

namespace deadkeys {

std::unique_ptr<ConsoleSession> MakeConsoleSession() { return MakePosixConsoleHost(); }

std::unique_ptr<HostFiles> MakeHostFiles() { return std::make_unique<PosixHostFiles>(); }

}  // namespace deadkeys
