// The host file layer on Windows: the basic calls with wide-character paths, by name in a
// folder held open (and so kept from being renamed or removed meanwhile), a symbolic link at
// the name never followed, GetLastError mapped onto the program's error numbers, and the
// read-only attribute honoured.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "services/host/host_files.h"

namespace deadkeys {

// The error number for a Windows error code, as the POSIX host maps errno.
HostStatus FromWin32Error(unsigned long error);

class Win32HostFiles : public HostFiles {
 public:
  Win32HostFiles() = default;
  // Closes whatever is still open; a staging file not renamed is removed.
  ~Win32HostFiles() override;
  Win32HostFiles(const Win32HostFiles&) = delete;
  Win32HostFiles& operator=(const Win32HostFiles&) = delete;

  HostStatus ListFolder(const std::string& folder, std::vector<std::string>* names) override;
  HostStatus OpenFolderOf(const std::string& path, Handle* folder, std::string* name) override;
  // Nothing to do: the move is written through, and a replace is journalled by the volume.
  HostStatus FlushFolder(Handle folder) override;
  // With a protected list of access rights that names this user alone.
  HostStatus CreateFolder(Handle folder, const std::string& name) override;
  // The final path of the file (or, for a missing one, of its folder), as Windows spells it.
  HostStatus FullPath(const std::string& path, std::string* full) override;
  HostStatus Inspect(Handle folder, const std::string& name, HostEntry* entry) override;
  HostStatus ReadLink(Handle folder, const std::string& name, std::string* target) override;
  // A staging file is known to the control handler, which holds one: a second is refused
  // with 67 while the first exists.
  HostStatus Open(Handle folder, const std::string& name, Opening how, Handle* file) override;
  // With ReplaceFileW over an existing file (its security and creation time kept), else a
  // move written through.
  HostStatus Rename(Handle folder, const std::string& from, const std::string& to) override;
  HostStatus Remove(Handle folder, const std::string& name) override;
  HostStatus Identify(Handle file, HostEntry* entry) override;
  HostStatus Read(Handle file, std::size_t max_bytes, std::string* bytes) override;
  HostStatus Write(Handle file, std::string_view bytes) override;
  HostStatus Flush(Handle file) override;
  // Nothing to do: the replace keeps the old file's security, its owner with it.
  HostStatus TakeOwner(Handle file, const HostEntry& old) override;
  // The old file's archive, hidden, system and not-indexed attributes.
  HostStatus TakeMode(Handle file, const HostEntry* old) override;
  HostStatus Close(Handle handle) override;
  HostStatus InspectPath(const std::string& path, HostEntry* entry) override;
  // Files alone: a device is no file here.
  HostStatus OpenStream(const std::string& path, Handle* file) override;
  // A duplicate of the standard input handle, so that closing it leaves standard input open.
  HostStatus OpenStandardInput(Handle* file) override;

 private:
  struct Held {
    void* handle = nullptr;  // the Windows HANDLE
    bool folder = false;
    std::wstring path;  // a folder's, for the names in it
  };
  struct Staging {
    Handle folder;
    std::string name;
  };
  Held* Find(Handle handle, bool folder);
  std::wstring PathIn(Handle folder, const std::string& name);
  HostStatus OpenExisting(const std::wstring& path, bool writing, Handle* file);
  HostStatus CreateNew(Handle folder, const std::string& name, bool staging, Handle* file);
  bool IsStaging(Handle folder, const std::string& name) const;
  Handle Register(Held held);

  std::map<Handle, Held> open_;
  std::optional<Staging> staging_;
  Handle next_handle_ = 1;
};

}  // namespace deadkeys
