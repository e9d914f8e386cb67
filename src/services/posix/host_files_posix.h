// The host file layer on a POSIX file system: plain open/read/write with errno mapped onto the
// program's error numbers, and the rewrite of a file through an exclusively created staging
// file that is flushed and renamed over the old one.
#pragma once

#include <sys/stat.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "services/host/host_files.h"

namespace deadkeys {

// The program's error number for a host errno value.
HostStatus FromErrno(int error);

class PosixHostFiles : public HostFiles {
 public:
  PosixHostFiles() = default;
  // Closes whatever is still open; staging files not committed are removed.
  ~PosixHostFiles() override;
  PosixHostFiles(const PosixHostFiles&) = delete;
  PosixHostFiles& operator=(const PosixHostFiles&) = delete;

  HostStatus ListFolder(const std::string& folder, std::vector<std::string>* names) override;
  HostStatus OpenReadWrite(const std::string& path, Handle* handle) override;
  HostStatus OpenRead(const std::string& path, Handle* handle) override;
  HostStatus OpenReadAny(const std::string& path, Handle* handle) override;
  // A duplicate of descriptor 0: what the program was given, from where it stands.
  HostStatus OpenStandardInput(Handle* handle) override;
  HostStatus CreateEmpty(const std::string& path, Handle* handle) override;
  HostStatus Size(Handle handle, std::int64_t* size) override;
  HostStatus Read(Handle handle, std::size_t max_bytes, std::string* bytes) override;
  HostStatus Close(Handle handle) override;

  // Only one staging file may exist at a time in the whole process (the signal handler knows
  // one name): a second one is refused with 67 until the first is committed or discarded.
  HostStatus CreateStaging(const std::string& target, Handle* handle) override;
  HostStatus Write(Handle handle, std::string_view bytes) override;
  HostStatus CommitStaging(Handle handle) override;
  HostStatus SyncFolder(const std::string& target) override;
  HostStatus DiscardStaging(Handle handle) override;
  std::vector<std::string> TakeLeftovers() override;
  bool SameFile(const std::string& a, const std::string& b) override;
  std::optional<HostStatus> WriteToDevice(const std::string& path, std::string_view bytes) override;

 private:
  struct Staging {
    std::string staging_path;
    std::string final_path;          // the target with symbolic links followed
    std::optional<struct stat> old;  // the file it replaces, when there is one
  };
  HostStatus OpenChecked(const std::string& path, int flags, bool writing, Handle* handle);
  HostStatus RemoveStaging(Handle handle);
  // Removes a staging file by name and tells the signal handler to forget it, as one step; a
  // file that stays is noted as a leftover.
  void ForgetStagingFile(const std::string& staging_path);

  // Handles are file descriptors; only those opened here are accepted.
  std::set<Handle> open_;
  std::map<Handle, Staging> stagings_;
  std::vector<std::string> leftovers_;
};

}  // namespace deadkeys
