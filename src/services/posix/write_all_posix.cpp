/*
 * Writes a whole byte string to a descriptor, retrying until it is done or fails for good.
 */
#include "services/posix/write_all_posix.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

namespace deadkeys {

int WriteAllOrError(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      // After 3 of 10 bytes, the next write starts at the fourth with 7 left.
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

}  // namespace deadkeys
