#include "support/memory_host_files.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "services/text/error.h"

namespace deadkeys {

namespace {

// Paths as views: the fuzzers look paths up many times a run, and a copy each would be most of the
// drive's cost.
std::string_view Normal(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

std::string_view ParentOf(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

}  // namespace

void MemoryHostFiles::AddFolder(std::string_view path) {
  for (std::string_view folder = Normal(path); !folder.empty(); folder = ParentOf(folder)) {
    if (folders_.find(folder) == folders_.end()) folders_.emplace(folder);
  }
}

void MemoryHostFiles::PutFile(const std::string& path, std::string_view bytes, bool read_only) {
  std::string file(Normal(path));
  AddFolder(ParentOf(file));
  files_.insert_or_assign(std::move(file), File{std::string(bytes), read_only});
}

bool MemoryHostFiles::HasFile(std::string_view path) const {
  return files_.count(Normal(path)) != 0;
}

bool MemoryHostFiles::HasFolder(std::string_view path) const {
  return folders_.count(Normal(path)) != 0;
}

std::optional<std::string> MemoryHostFiles::FileBytes(std::string_view path) const {
  auto found = files_.find(Normal(path));
  if (found == files_.end()) return std::nullopt;
  return found->second.bytes;
}

bool MemoryHostFiles::IsReadOnly(std::string_view path) const {
  auto found = files_.find(Normal(path));
  return found != files_.end() && found->second.read_only;
}

std::vector<std::string> MemoryHostFiles::Names(const std::string& folder) const {
  std::vector<std::string> names;
  AppendNames(folder, &names);
  return names;
}

void MemoryHostFiles::AppendNames(std::string_view folder, std::vector<std::string>* names) const {
  std::string_view parent = Normal(folder);
  // The entries of a folder sort together, just after "parent/": look there only, and take
  // those with no further slash. Paths that go on from parent with a byte below '/' sort
  // before them, and those with a byte above it after them.
  std::size_t first = names->size();
  auto take = [&](const auto& sorted, auto path_of) {
    for (auto it = sorted.lower_bound(parent); it != sorted.end(); ++it) {
      std::string_view path = path_of(*it);
      if (path.substr(0, parent.size()) != parent) break;
      if (path.size() == parent.size()) continue;                   // the folder itself
      auto next = static_cast<unsigned char>(path[parent.size()]);  // strings compare unsigned
      if (next < '/') continue;
      if (next > '/') break;
      std::string_view name = path.substr(parent.size() + 1);
      if (!name.empty() && name.find('/') == std::string_view::npos) names->emplace_back(name);
    }
  };
  take(files_, [](const auto& entry) -> std::string_view { return entry.first; });
  take(folders_, [](const std::string& path) -> std::string_view { return path; });
  std::sort(names->begin() + static_cast<std::ptrdiff_t>(first), names->end());
}

HostStatus MemoryHostFiles::ListFolder(const std::string& folder, std::vector<std::string>* names) {
  if (!HasFolder(folder)) return kPathNotFound;
  names->clear();
  AppendNames(folder, names);
  return kHostOk;
}

HostStatus MemoryHostFiles::CheckExisting(std::string_view path, bool writing) const {
  if (!HasFolder(ParentOf(path))) return kPathNotFound;
  if (HasFolder(path)) return kAccessDenied;
  auto found = files_.find(path);
  if (found == files_.end()) return kFileNotFound;
  if (writing && found->second.read_only) return kAccessDenied;
  return kHostOk;
}

HostStatus MemoryHostFiles::CheckCreatable(std::string_view path) const {
  if (!HasFolder(ParentOf(path))) return kPathNotFound;
  if (HasFolder(path) || IsReadOnly(path)) return kAccessDenied;
  if (write_protected_) return kWriteProtected;
  return kHostOk;
}

HostFiles::Handle MemoryHostFiles::Register(OpenFile file) {
  Handle handle = next_handle_++;
  open_[handle] = std::move(file);
  return handle;
}

MemoryHostFiles::OpenFile* MemoryHostFiles::Find(Handle handle) {
  auto found = open_.find(handle);
  return found == open_.end() ? nullptr : &found->second;
}

HostStatus MemoryHostFiles::OpenReadWrite(const std::string& path, Handle* handle) {
  std::string file(Normal(path));
  if (HostStatus status = CheckExisting(file, true); status != kHostOk) return status;
  *handle = Register(OpenFile{std::move(file), 0, true, std::nullopt});
  return kHostOk;
}

HostStatus MemoryHostFiles::OpenRead(const std::string& path, Handle* handle) {
  std::string file(Normal(path));
  if (HostStatus status = CheckExisting(file, false); status != kHostOk) return status;
  *handle = Register(OpenFile{std::move(file), 0, false, std::nullopt});
  return kHostOk;
}

HostStatus MemoryHostFiles::CreateEmpty(const std::string& path, Handle* handle) {
  std::string file(Normal(path));
  if (HostStatus status = CheckCreatable(file); status != kHostOk) return status;
  files_.try_emplace(file);
  *handle = Register(OpenFile{std::move(file), 0, true, std::nullopt});
  return kHostOk;
}

HostStatus MemoryHostFiles::Size(Handle handle, std::int64_t* size) {
  OpenFile* file = Find(handle);
  if (file == nullptr) return kBadFileNumber;
  *size = static_cast<std::int64_t>(files_[file->path].bytes.size());
  return kHostOk;
}

HostStatus MemoryHostFiles::Read(Handle handle, std::size_t max_bytes, std::string* bytes) {
  OpenFile* file = Find(handle);
  if (file == nullptr) return kBadFileNumber;
  const std::string& stored = files_[file->path].bytes;
  // Into the caller's buffer, which keeps its room from one read to the next.
  if (file->position < stored.size()) {
    bytes->assign(stored, file->position, max_bytes);
  } else {
    bytes->clear();
  }
  file->position += bytes->size();
  return kHostOk;
}

HostStatus MemoryHostFiles::Close(Handle handle) {
  OpenFile* file = Find(handle);
  if (file == nullptr) return kBadFileNumber;
  if (file->staging_target) RemoveStaging(file->path);
  open_.erase(handle);
  return kHostOk;
}

void MemoryHostFiles::RemoveStaging(const std::string& staging) {
  if (append_only_) {
    leftovers_.push_back(staging);
  } else {
    files_.erase(staging);
  }
}

std::vector<std::string> MemoryHostFiles::TakeLeftovers() {
  std::vector<std::string> taken;
  taken.swap(leftovers_);
  return taken;
}

HostStatus MemoryHostFiles::CreateStaging(const std::string& target, Handle* handle) {
  std::string file(Normal(target));
  if (HostStatus status = CheckCreatable(file); status != kHostOk) return status;
  char suffix[16];
  std::snprintf(suffix, sizeof(suffix), ".%06d", ++stagings_made_);
  std::string staging = file + suffix;
  files_[staging] = File{};
  *handle = Register(OpenFile{staging, 0, true, file});
  return kHostOk;
}

HostStatus MemoryHostFiles::Write(Handle handle, std::string_view bytes) {
  OpenFile* file = Find(handle);
  if (file == nullptr) return kBadFileNumber;
  if (!file->writable) return kAccessDenied;
  if (write_protected_) return kWriteProtected;
  std::string_view stored_part = bytes;
  if (space_left_) stored_part = bytes.substr(0, std::min(*space_left_, bytes.size()));
  std::string& stored = files_[file->path].bytes;
  if (stored.size() < file->position) stored.resize(file->position);
  stored.replace(file->position, std::min(stored_part.size(), stored.size() - file->position),
                 stored_part);
  file->position += stored_part.size();
  if (space_left_) *space_left_ -= stored_part.size();
  return stored_part.size() == bytes.size() ? kHostOk : kDiskFull;
}

HostStatus MemoryHostFiles::CommitStaging(Handle handle) {
  OpenFile* file = Find(handle);
  if (file == nullptr || !file->staging_target) return kBadFileNumber;
  std::string staging = file->path;
  std::string target = *file->staging_target;
  open_.erase(handle);
  HostStatus status = CheckCreatable(target);
  if (status == kHostOk && append_only_ && HasFile(target)) status = kAccessDenied;
  if (status == kHostOk) {
    files_[target] = File{std::move(files_[staging].bytes), false};
    files_.erase(staging);
  } else {
    RemoveStaging(staging);
  }
  return status;
}

HostStatus MemoryHostFiles::SyncFolder(const std::string& target) {
  return HasFolder(ParentOf(Normal(target))) ? kHostOk : kPathNotFound;
}

HostStatus MemoryHostFiles::DiscardStaging(Handle handle) {
  OpenFile* file = Find(handle);
  if (file == nullptr || !file->staging_target) return kBadFileNumber;
  return Close(handle);
}

}  // namespace deadkeys
