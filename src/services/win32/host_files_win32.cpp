#include "services/win32/host_files_win32.h"

#include <windows.h>

#include <algorithm>

#include "services/text/error.h"
#include "services/win32/control_events_win32.h"
#include "services/win32/wide_text_win32.h"
#include "services/win32/write_all_win32.h"

namespace deadkeys {

namespace {

constexpr int kStagingNameAttempts = 100;
constexpr DWORD kLargestRead = 1u << 30;
// The attributes a replacing file can take over; read-only files are never replaced.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool staging_in_use = false;

HostStatus LastError() { return FromWin32Error(GetLastError()); }

HANDLE AsHandle(void* file) { return static_cast<HANDLE>(file); }

std::wstring AllEntries(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  return folder + L'*';
}

// The path of an open file with every link resolved; empty when the host cannot tell.
std::wstring FinalPathOf(HANDLE file) {
  std::wstring path(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    DWORD length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length);
  }
  return {};
}

// The absolute form of a path: a replace is refused by some hosts for a relative one.
std::wstring FullPathOf(const std::wstring& path) {
  DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return path;
  std::wstring full(length, L'\0');
  length = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
  if (length == 0 || length >= full.size()) return path;
  full.resize(length);
  return full;
}

// The wide path the file calls take. One too long for the classic limit goes in its
// extended form, which has no limit but must be absolute and use backslashes only.
std::wstring HostPath(const std::string& utf8) {
  constexpr std::size_t kClassicLimit = MAX_PATH - 12;  // room for a staging file's suffix
  std::wstring wide = WideFromUtf8(utf8);
  if (wide.size() < kClassicLimit || wide.starts_with(L"\\\\?\\")) return wide;
  std::wstring full = FullPathOf(wide);
  if (full.starts_with(L"\\\\?\\")) return full;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// A staging name beside the file, unlikely to be taken; CREATE_NEW makes sure.
std::wstring StagingName(const std::wstring& final_path, int attempt) {
  wchar_t suffix[40];
  swprintf(suffix, sizeof suffix / sizeof suffix[0], L".%lx%lx%x", GetCurrentProcessId(),
           GetTickCount(), attempt);
  return final_path + suffix;
}

bool ReplaceUnsupported(DWORD error) {
  return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_CALL_NOT_IMPLEMENTED;
}

}  // namespace

HostStatus FromWin32Error(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
    case ERROR_BAD_PATHNAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return kPathNotFound;
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return kBadFileName;
    case ERROR_ACCESS_DENIED:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_FILE_READ_ONLY:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
      return kAccessDenied;
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return kWriteProtected;
    case ERROR_NOT_READY:
      return kDriveNotReady;
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_IO_DEVICE:
      return kMediaError;
    case ERROR_BAD_UNIT:
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
      return kDeviceFailure;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
      return kDiskFull;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kTooManyFiles;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return kOutOfMemory;
    default:
      return kSystemFailure;
  }
}

Win32HostFiles::~Win32HostFiles() {
  while (true) {
    auto staging = std::find_if(open_.begin(), open_.end(),
                                [](const auto& entry) { return entry.second.staging; });
    if (staging == open_.end()) break;
    RemoveStaging(staging->first);
  }
  for (auto& [handle, open] : open_) CloseHandle(AsHandle(open.file));
}

HostStatus Win32HostFiles::ListFolder(const std::string& folder, std::vector<std::string>* names) {
  std::wstring wide = HostPath(folder);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    HostStatus status = LastError();
    return status == kFileNotFound ? kPathNotFound : status;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return kPathNotFound;
  names->clear();
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileExW(AllEntries(wide).c_str(), FindExInfoBasic, &entry,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    // A drive's root folder holds no "." entry, so an empty one finds nothing at all.
    return GetLastError() == ERROR_FILE_NOT_FOUND ? kHostOk : LastError();
  }
  do {
    std::wstring_view name = entry.cFileName;
    if (name != L"." && name != L"..") names->push_back(Utf8FromWide(name));
  } while (FindNextFileW(search, &entry));
  HostStatus status = GetLastError() == ERROR_NO_MORE_FILES ? kHostOk : LastError();
  FindClose(search);
  return status;
}

Win32HostFiles::Handle Win32HostFiles::Register(Open open) {
  Handle handle = next_handle_++;
  open_.emplace(handle, std::move(open));
  return handle;
}

HostStatus Win32HostFiles::OpenChecked(const std::string& path, bool writing,
                                       unsigned long disposition, Handle* handle) {
  // A writer lets others read; a reader lets others do anything, as on POSIX.
  DWORD access = GENERIC_READ | (writing ? GENERIC_WRITE : 0);
  DWORD share = writing ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE file = CreateFileW(HostPath(path).c_str(), access, share, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  HostStatus result = kHostOk;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(file) != FILE_TYPE_DISK) {
    result = kAccessDenied;  // a device (NUL, CON, a pipe) is no layout file
  } else if (!GetFileInformationByHandle(file, &info)) {
    result = LastError();
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    result = kAccessDenied;
  } else if (writing && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    // Not every system refuses a write open of a read-only file by itself.
    result = kAccessDenied;
  }
  if (result != kHostOk) {
    CloseHandle(file);
    return result;
  }
  Open open;
  open.file = file;
  *handle = Register(std::move(open));
  return kHostOk;
}

HostStatus Win32HostFiles::OpenReadWrite(const std::string& path, Handle* handle) {
  return OpenChecked(path, true, OPEN_EXISTING, handle);
}

HostStatus Win32HostFiles::OpenRead(const std::string& path, Handle* handle) {
  return OpenChecked(path, false, OPEN_EXISTING, handle);
}

HostStatus Win32HostFiles::CreateEmpty(const std::string& path, Handle* handle) {
  // OPEN_ALWAYS, not CREATE_ALWAYS: should the file appear meanwhile, its bytes are kept.
  return OpenChecked(path, true, OPEN_ALWAYS, handle);
}

HostStatus Win32HostFiles::Size(Handle handle, std::int64_t* size) {
  auto found = open_.find(handle);
  if (found == open_.end()) return kBadFileNumber;
  // A pipe or a console has no size, as on POSIX: what is read is all there is.
  if (GetFileType(AsHandle(found->second.file)) != FILE_TYPE_DISK) {
    *size = 0;
    return kHostOk;
  }
  LARGE_INTEGER length;
  if (!GetFileSizeEx(AsHandle(found->second.file), &length)) return LastError();
  *size = length.QuadPart;
  return kHostOk;
}

HostStatus Win32HostFiles::Read(Handle handle, std::size_t max_bytes, std::string* bytes) {
  auto found = open_.find(handle);
  if (found == open_.end()) return kBadFileNumber;
  bytes->resize(max_bytes);
  std::size_t got = 0;
  while (got < max_bytes) {
    DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(max_bytes - got, kLargestRead));
    DWORD count = 0;
    if (!ReadFile(AsHandle(found->second.file), bytes->data() + got, wanted, &count, nullptr)) {
      // A pipe whose writer has closed it is at its end, as a file is.
      if (GetLastError() == ERROR_BROKEN_PIPE) break;
      HostStatus status = LastError();
      bytes->clear();
      return status;
    }
    if (count == 0) break;
    got += count;
  }
  bytes->resize(got);
  return kHostOk;
}

HostStatus Win32HostFiles::Close(Handle handle) {
  auto found = open_.find(handle);
  if (found == open_.end()) return kBadFileNumber;
  if (found->second.staging) return RemoveStaging(handle);
  HANDLE file = AsHandle(found->second.file);
  open_.erase(found);
  return CloseHandle(file) ? kHostOk : LastError();
}

HostStatus Win32HostFiles::CreateStaging(const std::string& target, Handle* handle) {
  if (staging_in_use) return kTooManyFiles;
  Open staging;
  staging.staging = true;
  staging.final_path = FullPathOf(HostPath(target));
  // Opened only to see what stands there: links are followed to the file they name.
  HANDLE old = CreateFileW(staging.final_path.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (old == INVALID_HANDLE_VALUE) {
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return LastError();
  } else {
    BY_HANDLE_FILE_INFORMATION info;
    HostStatus status = kHostOk;
    if (!GetFileInformationByHandle(old, &info)) {
      status = LastError();
    } else if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) !=
               0) {
      status = kAccessDenied;  // a read-only file stays as it is
    } else {
      staging.has_old = true;
      staging.old_attributes = info.dwFileAttributes;
      if (std::wstring final_path = FinalPathOf(old); !final_path.empty())
        staging.final_path = final_path;
    }
    CloseHandle(old);
    if (status != kHostOk) return status;
  }

  // Whichever program writes (kbdtable too), an ending event must not leave the staging file.
  InstallControlHandler();
  HostStatus status = kHostOk;
  for (int attempt = 0; attempt < kStagingNameAttempts; ++attempt) {
    staging.staging_path = StagingName(staging.final_path, attempt);
    // Created and recorded for the control handler in one step, so no event can leave it.
    ControlEventsHeld held;
    HANDLE file =
        CreateFileW(staging.staging_path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      status = FromWin32Error(error);
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      return status;
    }
    if (!SetControlCleanupFile(staging.staging_path)) {
      CloseHandle(file);
      DeleteStagingFile(staging.staging_path);
      return kSystemFailure;
    }
    staging_in_use = true;
    staging.file = file;
    *handle = Register(std::move(staging));
    return kHostOk;
  }
  return status;
}

HostStatus Win32HostFiles::Write(Handle handle, std::string_view bytes) {
  auto found = open_.find(handle);
  if (found == open_.end()) return kBadFileNumber;
  DWORD error = WriteAllOrError(found->second.file, bytes);
  return error == 0 ? kHostOk : FromWin32Error(error);
}

HostStatus Win32HostFiles::CommitStaging(Handle handle) {
  auto found = open_.find(handle);
  if (found == open_.end() || !found->second.staging) return kBadFileNumber;
  if (!FlushFileBuffers(AsHandle(found->second.file))) {
    HostStatus status = LastError();
    RemoveStaging(handle);
    return status;
  }
  Open staging = std::move(found->second);
  open_.erase(found);
  HostStatus status = CloseHandle(AsHandle(staging.file)) ? kHostOk : LastError();

  // The replace and the forgetting of the name go together: an event between them would
  // otherwise remove nothing or, worse, the file that has just become the real one.
  ControlEventsHeld held;
  const wchar_t* from = staging.staging_path.c_str();
  const wchar_t* to = staging.final_path.c_str();
  bool moved = false;
  if (status == kHostOk && staging.has_old) {
    // ReplaceFileW keeps the old file's security and creation time; the attributes are set
    // beforehand, as not every host's replace carries them over.
    DWORD kept = staging.old_attributes & kKeptAttributes;
    SetFileAttributesW(from, kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL);
    moved = ReplaceFileW(to, from, nullptr,
                         REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                         nullptr) != 0;
    if (!moved) {
      DWORD error = GetLastError();
      status = FromWin32Error(error);
      // Some volumes cannot replace; a move serves there.
      if (ReplaceUnsupported(error)) status = kHostOk;
    }
  }
  if (status == kHostOk && !moved) {
    moved = MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!moved) status = LastError();
  }
  if (!moved) DeleteStagingFile(staging.staging_path);
  ClearControlCleanupFile();
  staging_in_use = false;
  return status;
}

HostStatus Win32HostFiles::SyncFolder(const std::string&) { return kHostOk; }

void Win32HostFiles::DeleteStagingFile(const std::wstring& path) {
  // The name may already be gone when the control handler took it; that is no failure.
  if (!DeleteFileW(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
    leftovers_.push_back(Utf8FromWide(path));
  }
}

std::vector<std::string> Win32HostFiles::TakeLeftovers() {
  std::vector<std::string> taken;
  taken.swap(leftovers_);
  return taken;
}

namespace {

// The volume and the file index name a file whatever path leads to it (links, short names,
// another spelling); the C runtime's stat gives every file the same inode, 0.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION* info) {
  HANDLE file = CreateFileW(HostPath(path).c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool known = GetFileInformationByHandle(file, info) != 0;
  CloseHandle(file);
  return known;
}

}  // namespace

bool Win32HostFiles::SameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION first, second;
  if (!FileIdentity(a, &first) || !FileIdentity(b, &second)) return false;
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

HostStatus Win32HostFiles::DiscardStaging(Handle handle) {
  auto found = open_.find(handle);
  if (found == open_.end() || !found->second.staging) return kBadFileNumber;
  return RemoveStaging(handle);
}

HostStatus Win32HostFiles::RemoveStaging(Handle handle) {
  auto found = open_.find(handle);
  Open staging = std::move(found->second);
  open_.erase(found);
  HostStatus status = CloseHandle(AsHandle(staging.file)) ? kHostOk : LastError();
  ControlEventsHeld held;
  DeleteStagingFile(staging.staging_path);
  ClearControlCleanupFile();
  staging_in_use = false;
  return status;
}

}  // namespace deadkeys
