// An in-memory host file system, for tests, fuzzers and the benchmark: folders, files with
// their bytes and a read-only flag, symbolic links, a write-protect switch and a limit on the
// space left. Paths are host paths such as "/c/WINDOWS/SYSTEM/KBDSP.KBD". It supplies only the
// basic host calls; the rules of a rewrite are the folder drive's, as on a real host.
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
  // Setting up the drive; the folders above a path are made as needed. A file put is a new
  // file (another file's stamp), also where one stood.
  void AddFolder(std::string_view path);
  void PutFile(const std::string& path, std::string_view bytes, bool read_only = false);
  // The same file given new bytes, as a program that writes it in place does.
  void RewriteInPlace(const std::string& path, std::string_view bytes);
  // A symbolic link at path to target (relative to the link's folder unless it starts "/").
  void PutLink(const std::string& path, const std::string& target);
  void RemoveEntry(const std::string& path);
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
  bool IsLink(std::string_view path) const { return links_.count(path) != 0; }
  // The path with links at its end followed; nothing for a loop.
  std::optional<std::string> Followed(std::string path) const;
  // The names of the files, folders and links directly in a folder, sorted.
  std::vector<std::string> Names(const std::string& folder) const;
  int OpenHandles() const { return static_cast<int>(open_.size()); }

  HostStatus ListFolder(const std::string& folder, std::vector<std::string>* names) override;
  HostStatus OpenFolderOf(const std::string& path, Handle* folder, std::string* name) override;
  HostStatus FlushFolder(Handle folder) override;
  HostStatus CreateFolder(Handle folder, const std::string& name) override;
  // Paths are absolute already ("/c/..."); one without its leading slash is taken from "/".
  HostStatus FullPath(const std::string& path, std::string* full) override;
  HostStatus Inspect(Handle folder, const std::string& name, HostEntry* entry) override;
  HostStatus ReadLink(Handle folder, const std::string& name, std::string* target) override;
  HostStatus Open(Handle folder, const std::string& name, Opening how, Handle* file) override;
  HostStatus Rename(Handle folder, const std::string& from, const std::string& to) override;
  HostStatus Remove(Handle folder, const std::string& name) override;
  HostStatus Identify(Handle file, HostEntry* entry) override;
  HostStatus Read(Handle file, std::size_t max_bytes, std::string* bytes) override;
  HostStatus Write(Handle file, std::string_view bytes) override;
  HostStatus Flush(Handle file) override;
  HostStatus TakeOwner(Handle file, const HostEntry& old) override;
  HostStatus TakeMode(Handle file, const HostEntry* old) override;
  HostStatus Close(Handle handle) override;
  HostStatus InspectPath(const std::string& path, HostEntry* entry) override;
  HostStatus OpenStream(const std::string& path, Handle* file) override;

 private:
  struct File {
    std::string bytes;
    bool read_only = false;
    std::uint64_t id = 0;
    std::int64_t modified = 0;
  };
  struct OpenEntry {
    std::string path;
    std::size_t position = 0;
    bool writable = false;
    bool folder = false;
  };

  // What the name stands for, a link not followed.
  HostEntry EntryAt(std::string_view path) const;

  HostStatus OpenPath(std::string path, bool writing, Handle* file);
  std::string Joined(Handle folder, const std::string& name) const;
  Handle Register(OpenEntry entry);
  OpenEntry* Find(Handle handle, bool folder);
  File NewFile(std::string_view bytes, bool read_only);

  void AppendNames(std::string_view folder, std::vector<std::string>* names) const;

  // Ordered with std::less<> so that a path can be looked up by a view, without a copy.
  std::set<std::string, std::less<>> folders_;
  std::map<std::string, File, std::less<>> files_;
  std::map<std::string, std::string, std::less<>> links_;
  std::map<Handle, OpenEntry> open_;
  Handle next_handle_ = 1;
  std::uint64_t next_id_ = 1;
  std::int64_t clock_ = 0;  // the time of every change, one tick each
  bool write_protected_ = false;
  bool append_only_ = false;
  std::optional<std::size_t> space_left_;
};

}  // namespace deadkeys
