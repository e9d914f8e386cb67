#include "services/posix/host_files_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "services/posix/signal_cleanup_posix.h"
#include "services/posix/write_all_posix.h"
#include "services/text/error.h"

namespace deadkeys {

namespace {

// The signal handler can remove one staging file, so only one may exist in the process.
bool staging_in_use = false;

constexpr int kMaxLinkHops = 40;
constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

}  // namespace

HostStatus FromErrno(int error) {
  switch (error) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
      return kAccessDenied;
    case EROFS:
      return kWriteProtected;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // over the file-size limit: as good as a full disk
      return kDiskFull;
    case EIO:
      return kMediaError;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case ENOMEM:
      return kOutOfMemory;
    default:
      return kSystemFailure;
  }
}

namespace {

HostStatus LastError() { return FromErrno(errno); }

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links at the end of path until a file, a folder or a missing name.
HostStatus FollowLinks(const std::string& path, std::string* final_path) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat status;
    if (lstat(current.c_str(), &status) != 0) {
      if (errno != ENOENT) return LastError();
      *final_path = current;
      return kHostOk;
    }
    if (!S_ISLNK(status.st_mode)) {
      *final_path = current;
      return kHostOk;
    }
    std::string link(PATH_MAX, '\0');
    ssize_t length = readlink(current.c_str(), link.data(), link.size());
    if (length < 0) return LastError();
    link.resize(static_cast<std::size_t>(length));
    current = !link.empty() && link.front() == '/' ? link : FolderOf(current) + "/" + link;
  }
  return FromErrno(ELOOP);
}

mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// A file being replaced must be a writable regular file: a read-only one stays as it is.
HostStatus CheckReplaceable(const std::string& final_path, struct stat* old, bool* has_old) {
  *has_old = stat(final_path.c_str(), old) == 0;
  if (!*has_old) return errno == ENOENT ? kHostOk : LastError();
  if (!S_ISREG(old->st_mode) || (old->st_mode & kAnyWriteBit) == 0) return kAccessDenied;
  if (faccessat(AT_FDCWD, final_path.c_str(), W_OK, AT_EACCESS) != 0) return LastError();
  return kHostOk;
}

// The new file gets the old one's owner (where allowed) and permission bits, or the bits a
// newly created file would get. Applied after the last write: an unprivileged write clears
// the set-user-id and set-group-id bits.
HostStatus TakeOverMode(int fd, const struct stat* old) {
  if (old == nullptr) {
    return fchmod(fd, 0666 & ~CurrentUmask()) == 0 ? kHostOk : LastError();
  }
  // Ownership is kept when the host lets us; failing that the file is still sound. Changing
  // the owner clears set-id bits, so it comes before the mode.
  if (geteuid() == 0) {
    (void)fchown(fd, old->st_uid, old->st_gid);
  } else {
    (void)fchown(fd, static_cast<uid_t>(-1), old->st_gid);
  }
  return fchmod(fd, old->st_mode & 07777) == 0 ? kHostOk : LastError();
}

}  // namespace

PosixHostFiles::~PosixHostFiles() {
  while (!stagings_.empty()) RemoveStaging(stagings_.begin()->first);
  for (Handle fd : open_) close(fd);
}

HostStatus PosixHostFiles::ListFolder(const std::string& folder, std::vector<std::string>* names) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return errno == ENOENT || errno == ENOTDIR ? kPathNotFound : LastError();
  names->clear();
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names->push_back(name);
  }
  HostStatus status = errno == 0 ? kHostOk : LastError();
  closedir(dir);
  return status;
}

HostStatus PosixHostFiles::OpenChecked(const std::string& path, int flags, bool writing,
                                       Handle* handle) {
  // Non-blocking only for the open itself, so that a FIFO in the way cannot hang the run.
  int fd = open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) return LastError();
  struct stat status;
  HostStatus result = kHostOk;
  if (fstat(fd, &status) != 0) {
    result = LastError();
  } else if (!S_ISREG(status.st_mode)) {
    result = kAccessDenied;
  } else if (writing && (status.st_mode & kAnyWriteBit) == 0) {
    // The read-only attribute holds even for root, who could otherwise open it.
    result = kAccessDenied;
  } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    result = LastError();
  }
  if (result != kHostOk) {
    close(fd);
    return result;
  }
  open_.insert(fd);
  *handle = fd;
  return kHostOk;
}

HostStatus PosixHostFiles::OpenReadWrite(const std::string& path, Handle* handle) {
  return OpenChecked(path, O_RDWR, true, handle);
}

HostStatus PosixHostFiles::OpenRead(const std::string& path, Handle* handle) {
  return OpenChecked(path, O_RDONLY, false, handle);
}

HostStatus PosixHostFiles::OpenReadAny(const std::string& path, Handle* handle) {
  // Blocking: a pipe is read as its writer gives it. A folder is still no file.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return LastError();
  struct stat status;
  if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    HostStatus result = S_ISDIR(status.st_mode) ? kAccessDenied : LastError();
    close(fd);
    return result;
  }
  open_.insert(fd);
  *handle = fd;
  return kHostOk;
}

HostStatus PosixHostFiles::CreateEmpty(const std::string& path, Handle* handle) {
  // No O_TRUNC: should the file appear meanwhile, its bytes are kept, not cut.
  return OpenChecked(path, O_RDWR | O_CREAT, true, handle);
}

HostStatus PosixHostFiles::Size(Handle handle, std::int64_t* size) {
  if (!open_.count(handle)) return kBadFileNumber;
  struct stat status;
  if (fstat(handle, &status) != 0) return LastError();
  *size = status.st_size;
  return kHostOk;
}

HostStatus PosixHostFiles::Read(Handle handle, std::size_t max_bytes, std::string* bytes) {
  if (!open_.count(handle)) return kBadFileNumber;
  bytes->resize(max_bytes);
  std::size_t got = 0;
  while (got < max_bytes) {
    ssize_t count = read(handle, bytes->data() + got, max_bytes - got);
    if (count < 0) {
      if (errno == EINTR) continue;
      HostStatus status = LastError();
      bytes->clear();
      return status;
    }
    if (count == 0) break;
    got += static_cast<std::size_t>(count);
  }
  bytes->resize(got);
  return kHostOk;
}

HostStatus PosixHostFiles::Close(Handle handle) {
  if (stagings_.count(handle)) return RemoveStaging(handle);
  if (!open_.erase(handle)) return kBadFileNumber;
  // The descriptor is gone even when close reports a failure; it is never retried.
  if (close(handle) != 0 && errno != EINTR) return LastError();
  return kHostOk;
}

HostStatus PosixHostFiles::CreateStaging(const std::string& target, Handle* handle) {
  if (staging_in_use) return kTooManyFiles;
  std::string final_path;
  if (HostStatus status = FollowLinks(target, &final_path); status != kHostOk) return status;
  struct stat old;
  bool has_old = false;
  if (HostStatus status = CheckReplaceable(final_path, &old, &has_old); status != kHostOk) {
    return status;
  }

  std::string staging_path = FolderOf(final_path) + "/" + NameOf(final_path) + ".XXXXXX";
  int fd = -1;
  HostStatus status = kHostOk;
  {
    // Created and registered for the signal handler in one step, so no signal can leave it.
    EndingSignalsHeld held;
    fd = mkostemp(staging_path.data(), O_CLOEXEC);
    if (fd < 0) {
      status = LastError();
    } else if (!SetSignalCleanupFile(staging_path)) {
      unlink(staging_path.c_str());
      close(fd);
      status = kSystemFailure;
    } else {
      staging_in_use = true;
    }
  }
  if (status != kHostOk) return status;

  open_.insert(fd);
  stagings_[fd] =
      Staging{staging_path, final_path, has_old ? std::optional<struct stat>(old) : std::nullopt};
  *handle = fd;
  return kHostOk;
}

HostStatus PosixHostFiles::Write(Handle handle, std::string_view bytes) {
  if (!open_.count(handle)) return kBadFileNumber;
  int error = WriteAllOrError(handle, bytes);
  return error == 0 ? kHostOk : FromErrno(error);
}

HostStatus PosixHostFiles::CommitStaging(Handle handle) {
  auto found = stagings_.find(handle);
  if (found == stagings_.end()) return kBadFileNumber;
  HostStatus mode = TakeOverMode(handle, found->second.old ? &*found->second.old : nullptr);
  if (mode != kHostOk || fsync(handle) != 0) {
    HostStatus status = mode != kHostOk ? mode : LastError();
    RemoveStaging(handle);
    return status;
  }
  Staging staging = found->second;
  stagings_.erase(found);
  open_.erase(handle);
  if (close(handle) != 0 && errno != EINTR) {
    HostStatus status = LastError();
    ForgetStagingFile(staging.staging_path);
    return status;
  }
  HostStatus status = kHostOk;
  {
    // The rename and the forgetting of the name go together: a signal between them would
    // otherwise remove nothing or, worse, a file that has just become the real one.
    EndingSignalsHeld held;
    if (rename(staging.staging_path.c_str(), staging.final_path.c_str()) != 0) {
      status = LastError();
      if (unlink(staging.staging_path.c_str()) != 0 && errno != ENOENT) {
        leftovers_.push_back(staging.staging_path);
      }
    }
    ClearSignalCleanupFile();
    staging_in_use = false;
  }
  return status;
}

HostStatus PosixHostFiles::SyncFolder(const std::string& target) {
  std::string final_path;
  if (HostStatus status = FollowLinks(target, &final_path); status != kHostOk) return status;
  int fd = open(FolderOf(final_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastError();
  HostStatus status = kHostOk;
  // Some file systems cannot flush a folder (EINVAL); there is nothing more to do on them.
  if (fsync(fd) != 0 && errno != EINVAL) status = LastError();
  close(fd);
  return status;
}

void PosixHostFiles::ForgetStagingFile(const std::string& staging_path) {
  EndingSignalsHeld held;
  if (unlink(staging_path.c_str()) != 0 && errno != ENOENT) leftovers_.push_back(staging_path);
  ClearSignalCleanupFile();
  staging_in_use = false;
}

std::vector<std::string> PosixHostFiles::TakeLeftovers() {
  std::vector<std::string> taken;
  taken.swap(leftovers_);
  return taken;
}

HostStatus PosixHostFiles::DiscardStaging(Handle handle) {
  if (!stagings_.count(handle)) return kBadFileNumber;
  return RemoveStaging(handle);
}

HostStatus PosixHostFiles::RemoveStaging(Handle handle) {
  auto found = stagings_.find(handle);
  Staging staging = found->second;
  stagings_.erase(found);
  open_.erase(handle);
  HostStatus status = close(handle) != 0 && errno != EINTR ? LastError() : kHostOk;
  // The name may already be gone when the signal cleanup took it; that is no failure.
  ForgetStagingFile(staging.staging_path);
  return status;
}

}  // namespace deadkeys
