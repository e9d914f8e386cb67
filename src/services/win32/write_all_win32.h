// Writing all of a byte string to a Windows handle, through short writes: the one loop every
// writer of the Windows host uses. The handle is written directly, so that no text mode of
// the C runtime can add a carriage return.
#pragma once

#include <string_view>

#include "services/host/text_output.h"

namespace deadkeys {

// 0 once every byte is written, otherwise the Windows error of the failure;
// ERROR_HANDLE_DISK_FULL when the handle takes no more bytes.
unsigned long WriteAllOrError(void* handle, std::string_view bytes);

// A transcript's output on a handle (the standard output).
class HandleTextOutput : public TextOutput {
 public:
  explicit HandleTextOutput(void* handle) : handle_(handle) {}
  bool Write(std::string_view bytes) override { return WriteAllOrError(handle_, bytes) == 0; }

 private:
  void* handle_;
};

}  // namespace deadkeys
