/*
 * Registers a duplicate of the process's standard input among the open handles, or reports why it
 * could not.
 */
#include <windows.h>

#include <utility>

#include "services/win32/host_files_win32.h"

namespace deadkeys {

HostStatus Win32HostFiles::OpenStandardInput(Handle* handle) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  // Null means the process has no standard input, INVALID_HANDLE_VALUE that the call failed; both
  // count as a missing file.
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return kFileNotFound;
  HANDLE own = nullptr;
  // DUPLICATE_SAME_ACCESS makes the access argument of 0 ignored; FALSE keeps child processes from
  // inheriting the duplicate.
  if (!DuplicateHandle(GetCurrentProcess(), input, GetCurrentProcess(), &own, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    return FromWin32Error(GetLastError());
  }
  Open open;
  open.file = own;
  *handle = Register(std::move(open));
  return kHostOk;
}

}  // namespace deadkeys
