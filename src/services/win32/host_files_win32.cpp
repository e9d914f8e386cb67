#include "services/win32/host_files_win32.h"

#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "services/host/read_only_wording.h"
#include "services/text/error.h"
#include "services/win32/control_events_win32.h"
#include "services/win32/wide_text_win32.h"
#include "services/win32/write_all_win32.h"

namespace deadkeys {

namespace {

constexpr DWORD kLargestRead = 1u << 30;
// The attributes a replacing file can take over; read-only files are never replaced.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// Any access, and none that would keep others from what they do with the file.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The documented layout of a symbolic link's reparse data, as FSCTL_GET_REPARSE_POINT gives it.
struct SymbolicLinkReparse {
  DWORD tag;
  WORD data_length;
  WORD reserved;
  WORD substitute_offset;
  WORD substitute_length;
  WORD print_offset;
  WORD print_length;
  ULONG flags;
  WCHAR path[1];
};
constexpr ULONG kRelativeLink = 1;

HostStatus LastError() { return FromWin32Error(GetLastError()); }

HANDLE AsHandle(void* file) { return static_cast<HANDLE>(file); }

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::wstring AllEntries(std::wstring folder) {
  if (!folder.empty() && !IsSeparator(folder.back())) folder += L'\\';
  return folder + L'*';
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

bool ReplaceUnsupported(DWORD error) {
  return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_CALL_NOT_IMPLEMENTED;
}

bool Missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

std::int64_t Ticks(const LARGE_INTEGER& time) { return time.QuadPart * 100; }

// What an open handle is: its index and volume, size, times and attributes.
HostStatus EntryOf(HANDLE file, HostEntry* entry) {
  *entry = HostEntry{};
  if (GetFileType(file) != FILE_TYPE_DISK) {
    entry->kind = HostEntry::Kind::kOther;  // a device (NUL, CON) or a pipe
    return kHostOk;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO basic;
  if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) return LastError();
  if (!GetFileInformationByHandle(file, &info)) {
    // Some handles tell no index (wine's standard input from a redirected file): their size
    // and times still count, and an unknown index is no file's (FileStamp::SameFile).
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) return LastError();
    info.nFileSizeHigh = static_cast<DWORD>(size.QuadPart >> 32);
    info.nFileSizeLow = static_cast<DWORD>(size.QuadPart);
    info.dwFileAttributes = basic.FileAttributes;
  }
  DWORD attributes = info.dwFileAttributes;
  entry->kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? HostEntry::Kind::kFolder
                                                             : HostEntry::Kind::kFile;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    FILE_ATTRIBUTE_TAG_INFO tag;
    if (GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag) &&
        tag.ReparseTag == IO_REPARSE_TAG_SYMLINK) {
      entry->kind = HostEntry::Kind::kLink;
    }
  }
  entry->stamp =
      FileStamp{info.dwVolumeSerialNumber,
                (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                (static_cast<std::int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
                Ticks(basic.LastWriteTime), Ticks(basic.ChangeTime)};
  entry->read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  entry->mode = attributes;
  return kHostOk;
}

// What a path stands for; with follow false a link at its end is the link itself.
HostStatus InspectWide(const std::wstring& path, bool follow, HostEntry* entry) {
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                            flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    *entry = HostEntry{};
    if (Missing(error)) return kHostOk;
    if (error == ERROR_FILENAME_EXCED_RANGE) {
      entry->kind = HostEntry::Kind::kNameTooLong;
      return kHostOk;
    }
    return FromWin32Error(error);
  }
  HostStatus status = EntryOf(file, entry);
  CloseHandle(file);
  return status;
}

// The final path of an open handle, without the extended prefix where the classic form
// names it as well.
HostStatus FinalPathOf(HANDLE handle, std::wstring* path) {
  DWORD length = GetFinalPathNameByHandleW(handle, nullptr, 0, VOLUME_NAME_DOS);
  if (length == 0) return LastError();
  std::wstring final_path(length, L'\0');
  length = GetFinalPathNameByHandleW(handle, final_path.data(), length, VOLUME_NAME_DOS);
  if (length == 0 || length >= final_path.size()) return LastError();
  final_path.resize(length);
  if (final_path.starts_with(L"\\\\?\\UNC\\")) {
    final_path = L"\\\\" + final_path.substr(8);
  } else if (final_path.starts_with(L"\\\\?\\")) {
    final_path.erase(0, 4);
  }
  *path = std::move(final_path);
  return kHostOk;
}

HostStatus FinalPathOfName(const std::wstring& name, std::wstring* path) {
  HANDLE handle = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  HostStatus status = FinalPathOf(handle, path);
  CloseHandle(handle);
  return status;
}

// A security descriptor that gives the user running the program, alone, full access to a
// new folder and to what is made in it: a protected list of one entry, inherited by both.
class OwnerOnlySecurity {
 public:
  OwnerOnlySecurity() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    // In DWORDs, for the alignment the token's data and the list need.
    user_.resize(size / sizeof(DWORD) + 1);
    bool told = size != 0 && GetTokenInformation(token, TokenUser, user_.data(), size, &size);
    CloseHandle(token);
    if (!told) return;
    PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
    DWORD acl_size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid);
    acl_.resize(acl_size / sizeof(DWORD) + 1);
    auto* acl = reinterpret_cast<ACL*>(acl_.data());
    ready_ = InitializeAcl(acl, acl_size, ACL_REVISION) &&
             AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                                   FILE_ALL_ACCESS, sid) &&
             InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
             SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) &&
             SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  }
  // None when the user could not be told: the folder is then not made.
  SECURITY_ATTRIBUTES* Attributes() {
    if (!ready_) return nullptr;
    attributes_ = SECURITY_ATTRIBUTES{sizeof attributes_, &descriptor_, FALSE};
    return &attributes_;
  }

 private:
  std::vector<DWORD> user_;
  std::vector<DWORD> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
  bool ready_ = false;
};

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
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return kFileExists;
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

std::string ReadOnlyReason() { return "the file has the read-only attribute"; }

std::string MakeWritableCommand(const std::string& host_path) {
  return "attrib -r \"" + host_path + "\"";
}

Win32HostFiles::~Win32HostFiles() {
  if (staging_) Remove(staging_->folder, staging_->name);
  for (auto& [handle, open] : open_) CloseHandle(AsHandle(open.handle));
}

Win32HostFiles::Handle Win32HostFiles::Register(Held held) {
  Handle handle = next_handle_++;
  open_.emplace(handle, std::move(held));
  return handle;
}

Win32HostFiles::Held* Win32HostFiles::Find(Handle handle, bool folder) {
  auto found = open_.find(handle);
  if (found == open_.end() || found->second.folder != folder) return nullptr;
  return &found->second;
}

std::wstring Win32HostFiles::PathIn(Handle folder, const std::string& name) {
  std::wstring path = open_.at(folder).path;
  if (!path.empty() && !IsSeparator(path.back())) path += L'\\';
  return path + WideFromUtf8(name);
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

HostStatus Win32HostFiles::OpenFolderOf(const std::string& path, Handle* folder,
                                        std::string* name) {
  std::wstring wide = HostPath(path);
  auto separator = std::find_if(wide.rbegin(), wide.rend(), IsSeparator);
  std::wstring folder_path(wide.begin(), separator.base());
  std::wstring file_name(separator.base(), wide.end());
  if (folder_path.empty()) folder_path = L".";
  if (folder_path.size() > 1 && IsSeparator(folder_path.back()) &&
      folder_path[folder_path.size() - 2] != L':') {
    folder_path.pop_back();
  }
  // Without delete sharing, so that no one renames or removes the folder while it is held.
  HANDLE handle = CreateFileW(folder_path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // A missing folder on the way is a path not found, as opening the file in it says.
    return Missing(GetLastError()) ? kPathNotFound : LastError();
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    CloseHandle(handle);
    return kPathNotFound;  // a file taken for a folder
  }
  *folder = Register(Held{handle, true, std::move(folder_path)});
  *name = Utf8FromWide(file_name);
  return kHostOk;
}

HostStatus Win32HostFiles::FlushFolder(Handle folder) {
  return Find(folder, true) ? kHostOk : kBadFileNumber;
}

HostStatus Win32HostFiles::CreateFolder(Handle folder, const std::string& name) {
  if (!Find(folder, true)) return kBadFileNumber;
  OwnerOnlySecurity security;
  SECURITY_ATTRIBUTES* attributes = security.Attributes();
  if (!attributes) return kSystemFailure;
  return CreateDirectoryW(PathIn(folder, name).c_str(), attributes) ? kHostOk : LastError();
}

HostStatus Win32HostFiles::FullPath(const std::string& path, std::string* full) {
  std::wstring wide = HostPath(path);
  std::wstring final_path;
  HostStatus status = FinalPathOfName(wide, &final_path);
  if (status == kFileNotFound) {
    // A missing file under its folder's final path.
    auto separator = std::find_if(wide.rbegin(), wide.rend(), IsSeparator);
    std::wstring folder(wide.begin(), separator.base());
    std::wstring name(separator.base(), wide.end());
    status = FinalPathOfName(folder.empty() ? L"." : folder, &final_path);
    if (status == kFileNotFound) status = kPathNotFound;
    if (status == kHostOk) {
      if (!IsSeparator(final_path.back())) final_path += L'\\';
      final_path += name;
    }
  }
  if (status != kHostOk) return status;
  *full = Utf8FromWide(final_path);
  return kHostOk;
}

HostStatus Win32HostFiles::Inspect(Handle folder, const std::string& name, HostEntry* entry) {
  if (!Find(folder, true)) return kBadFileNumber;
  return InspectWide(PathIn(folder, name), false, entry);
}

HostStatus Win32HostFiles::ReadLink(Handle folder, const std::string& name, std::string* target) {
  if (!Find(folder, true)) return kBadFileNumber;
  HANDLE link = CreateFileW(PathIn(folder, name).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                            OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (link == INVALID_HANDLE_VALUE) return LastError();
  alignas(SymbolicLinkReparse) unsigned char buffer[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
  DWORD length = 0;
  bool read = DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer, sizeof buffer,
                              &length, nullptr) != 0;
  HostStatus status = read ? kHostOk : LastError();
  CloseHandle(link);
  if (status != kHostOk) return status;
  const auto* reparse = reinterpret_cast<const SymbolicLinkReparse*>(buffer);
  if (length < offsetof(SymbolicLinkReparse, path) || reparse->tag != IO_REPARSE_TAG_SYMLINK) {
    return kSystemFailure;
  }
  // The name written for people when there is one, else the system's, without its prefix.
  bool printed = reparse->print_length != 0;
  std::size_t offset = printed ? reparse->print_offset : reparse->substitute_offset;
  std::size_t size = printed ? reparse->print_length : reparse->substitute_length;
  if (offsetof(SymbolicLinkReparse, path) + offset + size > length) return kSystemFailure;
  std::wstring to(reparse->path + offset / sizeof(WCHAR), size / sizeof(WCHAR));
  if (to.starts_with(L"\\??\\")) to.erase(0, 4);
  if ((reparse->flags & kRelativeLink) != 0) {
    to = open_[folder].path + L"\\" + to;
  }
  *target = Utf8FromWide(to);
  return kHostOk;
}

HostStatus Win32HostFiles::OpenExisting(const std::wstring& path, bool writing, Handle* file) {
  // A writer lets others read; a reader lets others do anything, as on POSIX.
  DWORD access = GENERIC_READ | (writing ? GENERIC_WRITE : 0);
  DWORD share = writing ? FILE_SHARE_READ : kShareAll;
  HANDLE handle = CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  HostEntry entry;
  HostStatus result = EntryOf(handle, &entry);
  if (result == kHostOk && entry.kind != HostEntry::Kind::kFile) {
    result = kAccessDenied;  // a device, a folder or a link is no layout file
  } else if (result == kHostOk && writing && entry.read_only) {
    // Not every system refuses a write open of a read-only file by itself.
    result = kAccessDenied;
  }
  if (result != kHostOk) {
    CloseHandle(handle);
    return result;
  }
  *file = Register(Held{handle, false, {}});
  return kHostOk;
}

HostStatus Win32HostFiles::CreateNew(Handle folder, const std::string& name, bool staging,
                                     Handle* file) {
  if (staging && staging_) return kTooManyFiles;
  std::wstring path = PathIn(folder, name);
  // Whichever program writes (kbdtable too), an ending event must not leave the staging file.
  if (staging) InstallControlHandler();
  // Created and recorded for the control handler in one step, so no event can leave it; the
  // handler may delete it while it is open.
  ControlEventsHeld held;
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              staging ? FILE_SHARE_DELETE : FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  if (staging) {
    if (!SetControlCleanupFile(path)) {
      CloseHandle(handle);
      DeleteFileW(path.c_str());
      return kSystemFailure;
    }
    staging_ = Staging{folder, name};
  }
  *file = Register(Held{handle, false, {}});
  return kHostOk;
}

HostStatus Win32HostFiles::Open(Handle folder, const std::string& name, Opening how, Handle* file) {
  if (!Find(folder, true)) return kBadFileNumber;
  switch (how) {
    case Opening::kRead:
      return OpenExisting(PathIn(folder, name), false, file);
    case Opening::kReadWrite:
      return OpenExisting(PathIn(folder, name), true, file);
    case Opening::kCreateNew:
      return CreateNew(folder, name, false, file);
    case Opening::kCreateStaging:
      return CreateNew(folder, name, true, file);
  }
  return kSystemFailure;
}

bool Win32HostFiles::IsStaging(Handle folder, const std::string& name) const {
  return staging_ && staging_->folder == folder && staging_->name == name;
}

HostStatus Win32HostFiles::Rename(Handle folder, const std::string& from, const std::string& to) {
  if (!Find(folder, true)) return kBadFileNumber;
  std::wstring source = PathIn(folder, from);
  std::wstring target = PathIn(folder, to);
  // The replace and the forgetting of the name go together: an event between them would
  // otherwise remove nothing or, worse, the file that has just become the real one.
  ControlEventsHeld held;
  HostStatus status = kHostOk;
  bool moved = false;
  if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
    moved = ReplaceFileW(target.c_str(), source.c_str(), nullptr,
                         REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                         nullptr) != 0;
    if (!moved) {
      DWORD error = GetLastError();
      // Some volumes cannot replace; a move serves there.
      if (!ReplaceUnsupported(error)) status = FromWin32Error(error);
    }
  }
  if (status == kHostOk && !moved) {
    moved = MoveFileExW(source.c_str(), target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!moved) status = LastError();
  }
  if (moved && IsStaging(folder, from)) {
    ClearControlCleanupFile();
    staging_.reset();
  }
  return status;
}

HostStatus Win32HostFiles::Remove(Handle folder, const std::string& name) {
  if (!Find(folder, true)) return kBadFileNumber;
  ControlEventsHeld held;
  HostStatus status = DeleteFileW(PathIn(folder, name).c_str()) ? kHostOk : LastError();
  if (IsStaging(folder, name)) {
    ClearControlCleanupFile();
    staging_.reset();
  }
  return status;
}

HostStatus Win32HostFiles::Identify(Handle file, HostEntry* entry) {
  Held* open = Find(file, false);
  if (open == nullptr) return kBadFileNumber;
  return EntryOf(AsHandle(open->handle), entry);
}

HostStatus Win32HostFiles::Read(Handle file, std::size_t max_bytes, std::string* bytes) {
  Held* open = Find(file, false);
  if (open == nullptr) return kBadFileNumber;
  bytes->resize(max_bytes);
  std::size_t got = 0;
  while (got < max_bytes) {
    DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(max_bytes - got, kLargestRead));
    DWORD count = 0;
    if (!ReadFile(AsHandle(open->handle), bytes->data() + got, wanted, &count, nullptr)) {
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

HostStatus Win32HostFiles::Write(Handle file, std::string_view bytes) {
  Held* open = Find(file, false);
  if (open == nullptr) return kBadFileNumber;
  DWORD error = WriteAllOrError(open->handle, bytes);
  return error == 0 ? kHostOk : FromWin32Error(error);
}

HostStatus Win32HostFiles::Flush(Handle file) {
  Held* open = Find(file, false);
  if (open == nullptr) return kBadFileNumber;
  return FlushFileBuffers(AsHandle(open->handle)) ? kHostOk : LastError();
}

HostStatus Win32HostFiles::TakeOwner(Handle file, const HostEntry&) {
  return Find(file, false) ? kHostOk : kBadFileNumber;
}

HostStatus Win32HostFiles::TakeMode(Handle file, const HostEntry* old) {
  Held* open = Find(file, false);
  if (open == nullptr) return kBadFileNumber;
  if (old == nullptr) return kHostOk;  // as created
  // Set beforehand, as not every host's replace carries the attributes over; times of 0
  // are left as they are.
  FILE_BASIC_INFO basic{};
  DWORD kept = old->mode & kKeptAttributes;
  basic.FileAttributes = kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(AsHandle(open->handle), FileBasicInfo, &basic, sizeof basic)
             ? kHostOk
             : LastError();
}

HostStatus Win32HostFiles::Close(Handle handle) {
  auto found = open_.find(handle);
  if (found == open_.end()) return kBadFileNumber;
  HANDLE closed = AsHandle(found->second.handle);
  open_.erase(found);
  return CloseHandle(closed) ? kHostOk : LastError();
}

HostStatus Win32HostFiles::InspectPath(const std::string& path, HostEntry* entry) {
  HostStatus status = InspectWide(HostPath(path), true, entry);
  // A name that cannot be one is as missing as a name nothing has.
  if (status == kBadFileName || status == kPathNotFound) {
    *entry = HostEntry{};
    return kHostOk;
  }
  return status;
}

HostStatus Win32HostFiles::OpenStream(const std::string& path, Handle* file) {
  std::wstring wide = HostPath(path);
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  HostEntry entry;
  HostStatus result = EntryOf(handle, &entry);
  if (result == kHostOk && entry.kind != HostEntry::Kind::kFile) result = kAccessDenied;
  if (result != kHostOk) {
    CloseHandle(handle);
    return result;
  }
  *file = Register(Held{handle, false, {}});
  return kHostOk;
}

HostStatus Win32HostFiles::OpenStandardInput(Handle* file) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return kFileNotFound;
  HANDLE own = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), input, GetCurrentProcess(), &own, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    return LastError();
  }
  *file = Register(Held{own, false, {}});
  return kHostOk;
}

}  // namespace deadkeys
