#include <io.h>
#include <windows.h>

#include <algorithm>

#include "services/posix/write_all_posix.h"

namespace deadkeys {

// The descriptor's own handle is written to directly, so that the C runtime's text mode can
// never add a carriage return.
bool WriteAll(int fd, std::string_view bytes) {
  auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) return false;
  while (!bytes.empty()) {
    DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), wanted, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace deadkeys
