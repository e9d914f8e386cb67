/*
 * Writes a byte string to a Windows handle in pieces, going on after a short write with what is
 * left.
 */
#include "services/win32/write_all_win32.h"

#include <windows.h>

#include <algorithm>

namespace deadkeys {

unsigned long WriteAllOrError(void* handle, std::string_view bytes) {
  // WriteFile takes a 32-bit length, so one call is given at most 1 GiB.
  constexpr std::size_t kLargestWrite = 1u << 30;
  while (!bytes.empty()) {
    DWORD wanted = static_cast<DWORD>(std::min(bytes.size(), kLargestWrite));
    DWORD written = 0;
    if (!WriteFile(static_cast<HANDLE>(handle), bytes.data(), wanted, &written, nullptr))
      return GetLastError();
    // Success with nothing written would keep this loop running for ever, so it ends as an error.
    if (written == 0) return ERROR_HANDLE_DISK_FULL;
    bytes.remove_prefix(written);
  }
  return 0;
}

}  // namespace deadkeys
