#include <fcntl.h>
#include <unistd.h>

#include "services/host/standard_streams.h"

namespace deadkeys {

void OpenMissingStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    // The lowest free descriptor is the closed one, as the lower ones are open by now.
    int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) close(opened);  // not ours to fill: leave it
  }
}

}  // namespace deadkeys
