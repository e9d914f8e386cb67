// Writing all of a byte string to a file descriptor, through interruptions and short writes:
// the one loop every writer of the host uses.
#pragma once

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <string_view>

#include "services/host/text_output.h"

namespace deadkeys {

// 0 once every byte is written (in one write() when the descriptor takes them at once),
// otherwise the errno of the failure; ENOSPC when the descriptor takes no more bytes.
// Async-signal-safe: the terminal's signal handlers write through it.
inline int WriteAllOrError(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written == 0) {
      return ENOSPC;
    } else if (errno == EAGAIN) {
      pollfd out{fd, POLLOUT, 0};  // a descriptor left non-blocking: wait until it takes more
      if (poll(&out, 1, -1) < 0 && errno != EINTR) return errno;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

// False when the write fails for good (a closed pipe, a terminal that went away).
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
