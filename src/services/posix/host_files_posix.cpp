#include "services/posix/host_files_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "services/host/read_only_wording.h"
#include "services/posix/signal_cleanup_posix.h"
#include "services/posix/write_all_posix.h"
#include "services/text/error.h"

namespace deadkeys {

namespace {

constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

}  // namespace

HostStatus FromErrno(int error) {
  switch (error) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EEXIST:
      return kFileExists;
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

std::string ReadOnlyReason() {
  return "a file without any write permission bit counts as read-only, as the DOS attribute, even "
         "for root";
}

std::string MakeWritableCommand(const std::string& host_path) { return "chmod u+w " + host_path; }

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

std::int64_t Nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

HostEntry EntryOf(const struct stat& status) {
  HostEntry entry;
  if (S_ISREG(status.st_mode)) {
    entry.kind = HostEntry::Kind::kFile;
  } else if (S_ISDIR(status.st_mode)) {
    entry.kind = HostEntry::Kind::kFolder;
  } else if (S_ISLNK(status.st_mode)) {
    entry.kind = HostEntry::Kind::kLink;
  } else {
    entry.kind = HostEntry::Kind::kOther;
  }
  entry.stamp = FileStamp{static_cast<std::uint64_t>(status.st_dev),
                          static_cast<std::uint64_t>(status.st_ino),
                          static_cast<std::int64_t>(status.st_size), Nanoseconds(status.st_mtim),
                          Nanoseconds(status.st_ctim)};
  // The read-only attribute holds even for root, who could otherwise write the file.
  entry.read_only = (status.st_mode & kAnyWriteBit) == 0;
  entry.owner = status.st_uid;
  entry.group = status.st_gid;
  entry.mode = status.st_mode & 07777;
  return entry;
}

// Read once: the programs never set their own, and reading it takes two calls that set it.
mode_t CurrentUmask() {
  static const mode_t mask = [] {
    mode_t found = umask(0);
    umask(found);
    return found;
  }();
  return mask;
}

}  // namespace

PosixHostFiles::~PosixHostFiles() {
  if (staging_) Remove(staging_->folder, staging_->name);
  for (Handle fd : files_) close(fd);
  for (const auto& [fd, path] : folders_) close(fd);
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

HostStatus PosixHostFiles::OpenFolderOf(const std::string& path, Handle* folder,
                                        std::string* name) {
  std::string folder_path = FolderOf(path);
  int fd = open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastError();
  folders_.emplace(fd, std::move(folder_path));
  *folder = fd;
  *name = NameOf(path);
  return kHostOk;
}

HostStatus PosixHostFiles::FlushFolder(Handle folder) {
  if (!folders_.count(folder)) return kBadFileNumber;
  // Some file systems cannot flush a folder (EINVAL); there is nothing more to do on them.
  if (fsync(folder) != 0 && errno != EINVAL) return LastError();
  return kHostOk;
}

HostStatus PosixHostFiles::CreateFolder(Handle folder, const std::string& name) {
  if (!folders_.count(folder)) return kBadFileNumber;
  return mkdirat(folder, name.c_str(), 0700) == 0 ? kHostOk : LastError();
}

HostStatus PosixHostFiles::FullPath(const std::string& path, std::string* full) {
  if (char* real = realpath(path.c_str(), nullptr)) {
    *full = real;
    std::free(real);
    return kHostOk;
  }
  if (errno != ENOENT) return LastError();
  // A missing file (or a link to nothing) under its folder's full path.
  char* folder = realpath(FolderOf(path).c_str(), nullptr);
  if (!folder) return errno == ENOENT ? kPathNotFound : LastError();
  std::string folder_path = folder;
  std::free(folder);
  *full = (folder_path == "/" ? "" : folder_path) + "/" + NameOf(path);
  return kHostOk;
}

HostStatus PosixHostFiles::Inspect(Handle folder, const std::string& name, HostEntry* entry) {
  if (!folders_.count(folder)) return kBadFileNumber;
  struct stat status;
  if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return LastError();
    *entry = HostEntry{};
    return kHostOk;
  }
  *entry = EntryOf(status);
  if (entry->kind == HostEntry::Kind::kFile &&
      faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0) {
    entry->writable = LastError();
  }
  return kHostOk;
}

HostStatus PosixHostFiles::ReadLink(Handle folder, const std::string& name, std::string* target) {
  auto found = folders_.find(folder);
  if (found == folders_.end()) return kBadFileNumber;
  std::string link(PATH_MAX, '\0');
  ssize_t length = readlinkat(folder, name.c_str(), link.data(), link.size());
  if (length < 0) return LastError();
  link.resize(static_cast<std::size_t>(length));
  *target = !link.empty() && link.front() == '/' ? link : found->second + "/" + link;
  return kHostOk;
}

HostStatus PosixHostFiles::OpenExisting(Handle folder, const std::string& name, bool writing,
                                        Handle* file) {
  // Non-blocking, so that a FIFO in the way cannot hang the open.
  int fd = openat(folder, name.c_str(),
                  (writing ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno == ELOOP ? kAccessDenied : LastError();
  struct stat status;
  HostStatus result = kHostOk;
  if (fstat(fd, &status) != 0) {
    result = LastError();
  } else if (!S_ISREG(status.st_mode)) {
    result = kAccessDenied;
  } else if (writing && EntryOf(status).read_only) {
    result = kAccessDenied;
  }
  // O_NONBLOCK stays: on a regular file, the only kind kept open, reads and writes ignore it.
  if (result != kHostOk) {
    close(fd);
    return result;
  }
  files_.insert(fd);
  *file = fd;
  return kHostOk;
}

HostStatus PosixHostFiles::CreateStaging(Handle folder, const std::string& name, Handle* file) {
  if (staging_) return kTooManyFiles;
  // Whichever program writes: one with handlers of its own (deadkeys' terminal session) keeps
  // them, and in one without (kbdtable) an ending signal still removes the staging file.
  RemoveStagingBeforeDefaultActions();
  std::string path = folders_[folder] + "/" + name;
  // Created and registered for the signal handler in one step, so no signal can leave it;
  // readable by its owner alone until it takes the old file's mode.
  EndingSignalsHeld held;
  int fd = openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return LastError();
  if (!SetSignalCleanupFile(path)) {
    unlinkat(folder, name.c_str(), 0);
    close(fd);
    return kSystemFailure;
  }
  staging_ = Staging{folder, name};
  files_.insert(fd);
  *file = fd;
  return kHostOk;
}

HostStatus PosixHostFiles::Open(Handle folder, const std::string& name, Opening how, Handle* file) {
  if (!folders_.count(folder)) return kBadFileNumber;
  switch (how) {
    case Opening::kRead:
      return OpenExisting(folder, name, false, file);
    case Opening::kReadWrite:
      return OpenExisting(folder, name, true, file);
    case Opening::kCreateNew: {
      int fd =
          openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd < 0) return LastError();
      files_.insert(fd);
      *file = fd;
      return kHostOk;
    }
    case Opening::kCreateStaging:
      return CreateStaging(folder, name, file);
  }
  return kSystemFailure;
}

bool PosixHostFiles::IsStaging(Handle folder, const std::string& name) const {
  return staging_ && staging_->folder == folder && staging_->name == name;
}

void PosixHostFiles::ForgetStaging() {
  ClearSignalCleanupFile();
  staging_.reset();
}

HostStatus PosixHostFiles::Rename(Handle folder, const std::string& from, const std::string& to) {
  if (!folders_.count(folder)) return kBadFileNumber;
  // The rename and the forgetting of the name go together: a signal between them would
  // otherwise remove nothing or, worse, a file that has just become the real one.
  EndingSignalsHeld held;
  if (renameat(folder, from.c_str(), folder, to.c_str()) != 0) return LastError();
  if (IsStaging(folder, from)) ForgetStaging();
  return kHostOk;
}

HostStatus PosixHostFiles::Remove(Handle folder, const std::string& name) {
  if (!folders_.count(folder)) return kBadFileNumber;
  EndingSignalsHeld held;
  HostStatus status = unlinkat(folder, name.c_str(), 0) == 0 ? kHostOk : LastError();
  if (IsStaging(folder, name)) ForgetStaging();
  return status;
}

HostStatus PosixHostFiles::Identify(Handle file, HostEntry* entry) {
  if (!files_.count(file)) return kBadFileNumber;
  struct stat status;
  if (fstat(file, &status) != 0) return LastError();
  *entry = EntryOf(status);
  return kHostOk;
}

HostStatus PosixHostFiles::Read(Handle file, std::size_t max_bytes, std::string* bytes) {
  if (!files_.count(file)) return kBadFileNumber;
  bytes->resize(max_bytes);
  std::size_t got = 0;
  while (got < max_bytes) {
    ssize_t count = read(file, bytes->data() + got, max_bytes - got);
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

HostStatus PosixHostFiles::Write(Handle file, std::string_view bytes) {
  if (!files_.count(file)) return kBadFileNumber;
  int error = WriteAllOrError(file, bytes);
  return error == 0 ? kHostOk : FromErrno(error);
}

HostStatus PosixHostFiles::Flush(Handle file) {
  if (!files_.count(file)) return kBadFileNumber;
  return fsync(file) == 0 ? kHostOk : LastError();
}

HostStatus PosixHostFiles::TakeOwner(Handle file, const HostEntry& old) {
  if (!files_.count(file)) return kBadFileNumber;
  if (geteuid() == 0) return fchown(file, old.owner, old.group) == 0 ? kHostOk : LastError();
  // Another user's file would become this user's: the kernel lets no one else give it away.
  if (geteuid() != old.owner) return kAccessDenied;
  return fchown(file, static_cast<uid_t>(-1), old.group) == 0 ? kHostOk : LastError();
}

HostStatus PosixHostFiles::TakeMode(Handle file, const HostEntry* old) {
  if (!files_.count(file)) return kBadFileNumber;
  mode_t mode = old ? static_cast<mode_t>(old->mode) : 0666 & ~CurrentUmask();
  return fchmod(file, mode) == 0 ? kHostOk : LastError();
}

HostStatus PosixHostFiles::Close(Handle handle) {
  if (!files_.erase(handle) && !folders_.erase(handle)) return kBadFileNumber;
  // The descriptor is gone even when close reports a failure; it is never retried.
  if (close(handle) != 0 && errno != EINTR) return LastError();
  return kHostOk;
}

HostStatus PosixHostFiles::InspectPath(const std::string& path, HostEntry* entry) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      *entry = HostEntry{};
      return kHostOk;
    }
    if (errno == ENAMETOOLONG) {
      *entry = HostEntry{};
      entry->kind = HostEntry::Kind::kNameTooLong;
      return kHostOk;
    }
    return LastError();
  }
  *entry = EntryOf(status);
  return kHostOk;
}

HostStatus PosixHostFiles::OpenStream(const std::string& path, Handle* file) {
  // Blocking: a pipe is read as its writer gives it. A folder is still no file.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return LastError();
  struct stat status;
  if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    HostStatus result = S_ISDIR(status.st_mode) ? kAccessDenied : LastError();
    close(fd);
    return result;
  }
  files_.insert(fd);
  *file = fd;
  return kHostOk;
}

HostStatus PosixHostFiles::OpenStandardInput(Handle* file) {
  // A descriptor of its own, so that closing it leaves standard input open; not /dev/stdin,
  // which opens a redirected file anew from its start and refuses a socket.
  int fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return LastError();
  files_.insert(fd);
  *file = fd;
  return kHostOk;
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
  if (close(fd) != 0 && errno != EINTR && result == kHostOk) result = FromErrno(errno);
  return result;
}

}  // namespace deadkeys
