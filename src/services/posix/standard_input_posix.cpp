#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "services/posix/host_files_posix.h"

namespace deadkeys {

HostStatus PosixHostFiles::OpenStandardInput(Handle* handle) {
  // A descriptor of its own, so that closing it leaves standard input open; not /dev/stdin,
  // which opens a redirected file anew from its start and refuses a socket.
  int fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return FromErrno(errno);
  open_.insert(fd);
  *handle = fd;
  return kHostOk;
}

}  // namespace deadkeys
