// Writing all of a byte string to a Windows handle, through short writes: the one loop every
// writer of the Windows host uses. The handle is written directly, so that no text mode of
// the C runtime can add a carriage return.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string_view>

#include "services/host/text_output.h"

namespace deadkeys {

// 0 once every byte is written, otherwise the Windows error of the failure;
// ERROR_HANDLE_DISK_FULL when the handle takes no more bytes.
inline unsigned long WriteAllOrError(void* handle, std::string_view bytes) {
  constexpr std::size_t kLargestWrite = 1u << 30;
  while (!bytes.empty()) {
    DWORD wanted = static_cast<DWORD>(std::min(bytes.size(), kLargestWrite));
    DWORD written = 0;
    if (!WriteFile(static_cast<HANDLE>(handle), bytes.data(), wanted, &written, nullptr))
      return GetLastError();
    if (written == 0) return ERROR_HANDLE_DISK_FULL;
    bytes.remove_prefix(written);
  }
  return 0;
}

// A transcript's output on a handle (the standard output).
class HandleTextOutput : public TextOutput {
 public:
  explicit HandleTextOutput(void* handle) : handle_(handle) {}
  bool Write(std::string_view bytes) override { return WriteAllOrError(handle_, bytes) == 0; }

 private:
  void* handle_;
};

}  // namespace deadkeys
