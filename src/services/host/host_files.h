// The host's file system as the file services need it: a few whole-file operations on host
// paths, each reporting failure as one of the program's error numbers (0 for success). There
// is a real implementation per host and an in-memory one for tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/text/error.h"

namespace deadkeys {

using HostStatus = int;  // 0, or the ErrorNumber the failure maps to
constexpr HostStatus kHostOk = 0;

class HostFiles {
 public:
  using Handle = int;

  virtual ~HostFiles() = default;

  // The names in a folder (no "." or ".."); 76 when the folder does not exist or is no folder.
  virtual HostStatus ListFolder(const std::string& folder, std::vector<std::string>* names) = 0;
  // An existing file for reading and writing; 75 when it is read-only (no write permission
  // bit, whoever runs the program) or a folder, 53 when it does not exist.
  virtual HostStatus OpenReadWrite(const std::string& path, Handle* handle) = 0;
  // An existing file for reading only; 53 when it does not exist, 75 when it is a folder.
  virtual HostStatus OpenRead(const std::string& path, Handle* handle) = 0;
  // Whatever path names, for reading only: a file, or a pipe or device (/dev/stdin) that is
  // read until it ends, for the companion's command line. Hosts without such things read
  // files alone.
  virtual HostStatus OpenReadAny(const std::string& path, Handle* handle) {
    return OpenRead(path, handle);
  }
  // The program's standard input for reading only, read as OpenReadAny reads a pipe; closing
  // the handle leaves standard input itself open. 53 on a host that has none.
  virtual HostStatus OpenStandardInput(Handle* handle) {
    (void)handle;
    return kFileNotFound;
  }
  // A new empty file, opened for reading and writing.
  virtual HostStatus CreateEmpty(const std::string& path, Handle* handle) = 0;
  virtual HostStatus Size(Handle handle, std::int64_t* size) = 0;
  // Up to max_bytes from the current position, in as few system calls as the host allows;
  // fewer only at the end of the file.
  virtual HostStatus Read(Handle handle, std::size_t max_bytes, std::string* bytes) = 0;
  // Releases the handle, whatever the outcome. A staging handle is discarded.
  virtual HostStatus Close(Handle handle) = 0;

  // The safe rewrite of a file: a staging file is created exclusively beside the file that
  // target names (beside the link's target when target is a symbolic link), written, flushed
  // and then renamed over it, so that the old file stays whole until the new one is complete.
  // The staging file takes the old file's permission bits; 75 when the old file is read-only
  // or a folder.
  virtual HostStatus CreateStaging(const std::string& target, Handle* handle) = 0;
  // Writes all the bytes, looping over short writes; 61 when the disk takes no more.
  virtual HostStatus Write(Handle handle, std::string_view bytes) = 0;
  // Flushes the staging file, closes it and renames it over its target. The handle is released
  // whatever the outcome; on failure the staging file is removed and the target is untouched.
  virtual HostStatus CommitStaging(Handle handle) = 0;
  // Flushes the folder that holds the file target names (its link's target for a symbolic
  // link), so that a rename just made there survives a crash. A separate step so that a
  // failure after the rename can be told apart (and injected in tests).
  virtual HostStatus SyncFolder(const std::string& target) = 0;
  // Closes and removes a staging file that will not be committed; the handle is released.
  virtual HostStatus DiscardStaging(Handle handle) = 0;
  // The staging files that could not be removed (a failed commit or a discard in a folder
  // that forbids removing, for instance) since the last call, by host path, so that the user
  // can be told to remove them.
  virtual std::vector<std::string> TakeLeftovers() = 0;

  // Whether two host paths name one existing file, links followed: kbdtable never writes its
  // output over the layout it reads. A host without links compares the paths.
  virtual bool SameFile(const std::string& a, const std::string& b) { return a == b; }
  // Writes the bytes to path when it names an existing device, pipe or socket (such as
  // /dev/stdout), which a staging file cannot replace; nothing when it names a regular file, a
  // folder or nothing at all, or on a host without such things.
  virtual std::optional<HostStatus> WriteToDevice(const std::string& path, std::string_view bytes) {
    (void)path;
    (void)bytes;
    return std::nullopt;
  }
};

}  // namespace deadkeys
