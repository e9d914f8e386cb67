// The host file layer on a POSIX file system: the basic calls on descriptors, by name relative
// to a folder held open and never through a symbolic link at the name, with errno mapped onto
// the program's error numbers.
#pragma once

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
  // Closes whatever is still open; a staging file not renamed is removed.
  ~PosixHostFiles() override;
  PosixHostFiles(const PosixHostFiles&) = delete;
  PosixHostFiles& operator=(const PosixHostFiles&) = delete;

  HostStatus ListFolder(const std::string& folder, std::vector<std::string>* names) override;
  HostStatus OpenFolderOf(const std::string& path, Handle* folder, std::string* name) override;
  HostStatus FlushFolder(Handle folder) override;
  HostStatus CreateFolder(Handle folder, const std::string& name) override;
  HostStatus FullPath(const std::string& path, std::string* full) override;
  HostStatus Inspect(Handle folder, const std::string& name, HostEntry* entry) override;
  HostStatus ReadLink(Handle folder, const std::string& name, std::string* target) override;
  // A staging file is known to the signal handler, which holds one: a second is refused with
  // 67 while the first exists.
  HostStatus Open(Handle folder, const std::string& name, Opening how, Handle* file) override;
  HostStatus Rename(Handle folder, const std::string& from, const std::string& to) override;
  HostStatus Remove(Handle folder, const std::string& name) override;
  HostStatus Identify(Handle file, HostEntry* entry) override;
  HostStatus Read(Handle file, std::size_t max_bytes, std::string* bytes) override;
  HostStatus Write(Handle file, std::string_view bytes) override;
  HostStatus Flush(Handle file) override;
  // Root gives the new file the old one's owner and group; anyone else may only be the file's
  // owner already and keep its group.
  HostStatus TakeOwner(Handle file, const HostEntry& old) override;
  HostStatus TakeMode(Handle file, const HostEntry* old) override;
  HostStatus Close(Handle handle) override;
  HostStatus InspectPath(const std::string& path, HostEntry* entry) override;
  HostStatus OpenStream(const std::string& path, Handle* file) override;
  // A duplicate of descriptor 0: what the program was given, from where it stands.
  HostStatus OpenStandardInput(Handle* file) override;
  std::optional<HostStatus> WriteToDevice(const std::string& path, std::string_view bytes) override;

 private:
  // The staging file the signal handler would remove, by its folder and name.
  struct Staging {
    Handle folder;
    std::string name;
  };
  HostStatus OpenExisting(Handle folder, const std::string& name, bool writing, Handle* file);
  HostStatus CreateStaging(Handle folder, const std::string& name, Handle* file);
  bool IsStaging(Handle folder, const std::string& name) const;
  void ForgetStaging();

  std::set<Handle> files_;                 // descriptors of files opened here
  std::map<Handle, std::string> folders_;  // descriptors of folders, with their paths
  std::optional<Staging> staging_;
};

}  // namespace deadkeys
