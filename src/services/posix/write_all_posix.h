// Writing all of a byte string to a file descriptor, through interruptions and short writes:
// the one loop every writer of the host uses.
#pragma once

#include <string_view>

#include "services/host/text_output.h"

namespace deadkeys {

// 0 once every byte is written (in one write() when the descriptor takes them at once),
// otherwise the errno of the failure; ENOSPC when the descriptor takes no more bytes.
int WriteAllOrError(int fd, std::string_view bytes);

// False when the write fails for good (a closed pipe, a terminal that went away).
// Async-signal-safe, as WriteAllOrError is: the terminal's signal handlers write through it.
inline bool WriteAll(int fd, std::string_view bytes) { return WriteAllOrError(fd, bytes) == 0; }

// A transcript's output on a file descriptor.
class FdTextOutput : public TextOutput {
 public:
  explicit FdTextOutput(int fd) : fd_(fd) {}
  bool Write(std::string_view bytes) override { return WriteAll(fd_, bytes); }

 private:
  int fd_;
};

}  // namespace deadkeys
