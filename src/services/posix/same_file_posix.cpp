/*
 * Uses stat, which follows symbolic links, to tell whether two paths reach one file and to write
 * straight to anything but a regular file or folder.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "services/posix/host_files_posix.h"
#include "services/posix/write_all_posix.h"

namespace deadkeys {

bool PosixHostFiles::SameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
  // An inode number is unique only within its device, so both must match.
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::optional<HostStatus> PosixHostFiles::WriteToDevice(const std::string& path,
                                                        std::string_view bytes) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) {
    return std::nullopt;
  }
  int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return FromErrno(errno);
  errno = 0;
  bool written = WriteAll(fd, bytes);
  HostStatus result = written ? kHostOk : FromErrno(errno);
  // The first error wins: a failed close counts only after a full write.
  if (close(fd) != 0 && errno != EINTR && result == kHostOk) result = FromErrno(errno);
  return result;
}

}  // namespace deadkeys
