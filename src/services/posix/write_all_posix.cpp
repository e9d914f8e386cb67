#include "services/posix/write_all_posix.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

namespace deadkeys {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EAGAIN) {
      pollfd out{fd, POLLOUT, 0};  // a descriptor left non-blocking: wait until it takes more
      if (poll(&out, 1, -1) < 0 && errno != EINTR) return false;
    } else if (!(written < 0 && errno == EINTR)) {
      return false;
    }
  }
  return true;
}

}  // namespace deadkeys
