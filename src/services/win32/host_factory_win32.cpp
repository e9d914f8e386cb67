#include "services/host/host_factory.h"
#include "services/win32/console_host_win32.h"
#include "services/win32/host_files_win32.h"

namespace deadkeys {

std::unique_ptr<ConsoleSession> MakeConsoleSession() {
  return std::make_unique<Win32ConsoleHost>();
}

std::unique_ptr<HostFiles> MakeHostFiles() { return std::make_unique<Win32HostFiles>(); }

}  // namespace deadkeys
