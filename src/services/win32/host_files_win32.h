// The host file layer on Windows: wide-character paths, GetLastError mapped onto the program's
// error numbers, the read-only attribute honoured, and the rewrite of a file through a staging
// file beside it that is written in full, flushed and put in the old file's place.
#pragma once

#include <map>
#include <string>

#include "services/host/host_files.h"

namespace deadkeys {

// The error number for a Windows error code, as the POSIX host maps errno.
HostStatus FromWin32Error(unsigned long error);

class Win32HostFiles : public HostFiles {
 public:
  Win32HostFiles() = default;
  // Closes whatever is still open; staging files not committed are removed.
  ~Win32HostFiles() override;
  Win32HostFiles(const Win32HostFiles&) = delete;
  Win32HostFiles& operator=(const Win32HostFiles&) = delete;

  HostStatus ListFolder(const std::string& folder, std::vector<std::string>* names) override;
  HostStatus OpenReadWrite(const std::string& path, Handle* handle) override;
  HostStatus OpenRead(const std::string& path, Handle* handle) override;
  // A duplicate of the standard input handle, so that closing it leaves standard input open.
  HostStatus OpenStandardInput(Handle* handle) override;
  HostStatus CreateEmpty(const std::string& path, Handle* handle) override;
  HostStatus Size(Handle handle, std::int64_t* size) override;
  HostStatus Read(Handle handle, std::size_t max_bytes, std::string* bytes) override;
  HostStatus Close(Handle handle) override;

  // Only one staging file may exist at a time in the whole process (the control handler knows
  // one name): a second one is refused with 67 until the first is committed or discarded.
  HostStatus CreateStaging(const std::string& target, Handle* handle) override;
  HostStatus Write(Handle handle, std::string_view bytes) override;
  HostStatus CommitStaging(Handle handle) override;
  // Nothing to do: the move is written through, and a replace is journalled by the volume.
  HostStatus SyncFolder(const std::string& target) override;
  HostStatus DiscardStaging(Handle handle) override;
  std::vector<std::string> TakeLeftovers() override;
  // By the volume's serial number and the file index.
  bool SameFile(const std::string& a, const std::string& b) override;

 private:
  struct Open {
    void* file = nullptr;  // the Windows HANDLE
    bool staging = false;
    std::wstring staging_path;
    std::wstring final_path;  // the target with links followed
    bool has_old = false;     // whether a file stands at final_path to be replaced
    unsigned long old_attributes = 0;
  };
  HostStatus OpenChecked(const std::string& path, bool writing, unsigned long disposition,
                         Handle* handle);
  Handle Register(Open open);
  HostStatus RemoveStaging(Handle handle);
  // Deletes a staging file by name; one that stays is noted as a leftover.
  void DeleteStagingFile(const std::wstring& path);

  std::map<Handle, Open> open_;
  std::vector<std::string> leftovers_;
  Handle next_handle_ = 1;
};

}  // namespace deadkeys
