// Image files on POSIX: positional reads and writes on one descriptor, locked whole with an
// open-file-description lock (the kind QEMU takes, so each side sees the other), or with
// flock where the file system has no such locks.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "services/host/block_device.h"
#include "services/posix/host_files_posix.h"
#include "services/text/error.h"

namespace deadkeys {

namespace {

HostStatus LastError() { return FromErrno(errno); }

class PosixBlockDevice : public BlockDevice {
 public:
  PosixBlockDevice(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~PosixBlockDevice() override { close(fd_); }  // the lock goes with the descriptor
  PosixBlockDevice(const PosixBlockDevice&) = delete;
  PosixBlockDevice& operator=(const PosixBlockDevice&) = delete;

  std::uint64_t Size() const override { return size_; }

  HostStatus ReadAt(std::uint64_t offset, std::span<char> bytes) override {
    while (!bytes.empty()) {
      ssize_t got = pread(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return LastError();
      if (got == 0) return kMediaError;
      bytes = bytes.subspan(static_cast<std::size_t>(got));
      offset += static_cast<std::uint64_t>(got);
    }
    return kHostOk;
  }

  HostStatus WriteAt(std::uint64_t offset, std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t put = pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return LastError();
      if (put == 0) return kDiskFull;
      bytes.remove_prefix(static_cast<std::size_t>(put));
      offset += static_cast<std::uint64_t>(put);
    }
    return kHostOk;
  }

  // The image's size never changes, so its data alone need reach the medium.
  HostStatus Flush() override { return fdatasync(fd_) == 0 ? kHostOk : LastError(); }

 private:
  int fd_;
  std::uint64_t size_;
};

bool HeldByAnother(int error) { return error == EAGAIN || error == EACCES || error == EWOULDBLOCK; }

// Locks the whole file: exclusively when writable; shared when not, and then only when nobody
// else holds a lock, since an emulator that writes the image holds shared locks only.
HostStatus LockWhole(int fd, bool writable, bool* in_use) {
  struct flock lock = {};
  lock.l_type = writable ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;  // l_start and l_len 0: the whole file, however long
  if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    if (HeldByAnother(errno)) {
      *in_use = true;
      return kAccessDenied;
    }
    if (errno != EINVAL) return LastError();
    // No open-file-description locks here: flock, which only programs like this one heed.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return kHostOk;
    if (HeldByAnother(errno)) *in_use = true;
    return *in_use ? kAccessDenied : LastError();
  }
  if (writable) return kHostOk;
  struct flock probe = {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_GETLK, &probe) != 0) return LastError();
  if (probe.l_type != F_UNLCK) {
    *in_use = true;
    return kAccessDenied;
  }
  return kHostOk;
}

}  // namespace

BlockDeviceOpening OpenImageFile(const std::string& path, bool writable) {
  BlockDeviceOpening opening;
  // Non-blocking only for the open itself, so that a FIFO in the way cannot hang the run.
  int fd = open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    opening.status = LastError();
    return opening;
  }
  struct stat status;
  if (fstat(fd, &status) != 0) {
    opening.status = LastError();
  } else if (!S_ISREG(status.st_mode)) {
    opening.status = kAccessDenied;
  } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    opening.status = LastError();
  } else {
    opening.status = LockWhole(fd, writable, &opening.in_use);
  }
  if (opening.status != kHostOk) {
    close(fd);
    return opening;
  }
  opening.device =
      std::make_unique<PosixBlockDevice>(fd, static_cast<std::uint64_t>(status.st_size));
  return opening;
}

}  // namespace deadkeys
