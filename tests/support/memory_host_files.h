// An in-memory drive behind the host file layer, for tests, fuzzers and the benchmark: folders,
// files with their bytes and a read-only flag, a write-protect switch and a limit on the space
// left. Paths are host paths such as "/c/WINDOWS/SYSTEM/KBDSP.KBD".
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "services/host/host_files.h"

namespace deadkeys {

class MemoryHostFiles : public HostFiles {
 public:
  // Setting up the drive; the folders above a path are made as needed.
  void AddFolder(std::string_view path);
  void PutFile(const std::string& path, std::string_view bytes, bool read_only = false);
  // Every creation, write and rename fails with 70 from now on, as on a protected medium.
  void SetWriteProtected(bool write_protected) { write_protected_ = write_protected; }
  // Writes store at most this many more bytes in all; the one that does not fit stores what
  // fits and fails with 61, as a full disk does.
  void SetSpaceLeft(std::size_t bytes) { space_left_ = bytes; }
  // Files may be created and written but no longer removed or replaced from now on (a rename
  // over a file and a removal fail with 75), as in a folder with the append-only attribute.
  void SetAppendOnly(bool append_only) { append_only_ = append_only; }

  // Inspecting it.
  bool HasFile(std::string_view path) const;
  bool HasFolder(std::string_view path) const;
  // The bytes of a file; nothing when there is no such file.
  std::optional<std::string> FileBytes(std::string_view path) const;
  bool IsReadOnly(std::string_view path) const;
  // The names of the files and folders directly in a folder, sorted.
  std::vector<std::string> Names(const std::string& folder) const;
  int OpenHandles() const { return static_cast<int>(open_.size()); }

  HostStatus ListFolder(const std::string& folder, std::vector<std::string>* names) override;
  HostStatus OpenReadWrite(const std::string& path, Handle* handle) override;
  HostStatus OpenRead(const std::string& path, Handle* handle) override;
  HostStatus CreateEmpty(const std::string& path, Handle* handle) override;
  HostStatus Size(Handle handle, std::int64_t* size) override;
  HostStatus Read(Handle handle, std::size_t max_bytes, std::string* bytes) override;
  HostStatus Close(Handle handle) override;
  HostStatus CreateStaging(const std::string& target, Handle* handle) override;
  HostStatus Write(Handle handle, std::string_view bytes) override;
  HostStatus CommitStaging(Handle handle) override;
  HostStatus SyncFolder(const std::string& target) override;
  HostStatus DiscardStaging(Handle handle) override;
  std::vector<std::string> TakeLeftovers() override;

 private:
  struct File {
    std::string bytes;
    bool read_only = false;
  };
  struct OpenFile {
    std::string path;
    std::size_t position = 0;
    bool writable = false;
    std::optional<std::string> staging_target;  // set for a staging file
  };

  // Why a path cannot be opened as an existing file (0 when it can).
  HostStatus CheckExisting(std::string_view path, bool writing) const;
  HostStatus CheckCreatable(std::string_view path) const;
  Handle Register(OpenFile file);
  OpenFile* Find(Handle handle);
  // Removes a staging file, unless the folder forbids it: then it stays, noted as a leftover.
  void RemoveStaging(const std::string& staging);

  void AppendNames(std::string_view folder, std::vector<std::string>* names) const;

  // Ordered with std::less<> so that a path can be looked up by a view, without a copy.
  std::set<std::string, std::less<>> folders_;
  std::map<std::string, File, std::less<>> files_;
  std::map<Handle, OpenFile> open_;
  Handle next_handle_ = 1;
  int stagings_made_ = 0;
  bool write_protected_ = false;
  bool append_only_ = false;
  std::vector<std::string> leftovers_;
  std::optional<std::size_t> space_left_;
};

}  // namespace deadkeys
