/*
 * Keeps a whole drive in sorted containers keyed by absolute path: files with their bytes, links
 * with their target text, and folders as bare paths. Tests lay it out with AddFolder, PutFile and
 * PutLink, which pass by the handle checks and the simulated faults. Host calls start from
 * OpenFolderOf, whose folder handle Open, Rename and the other calls by name need; Open then gives
 * the file handle for Read and Write. A handle leads through open_ to a path and a position, and
 * Read, Write and Identify look that path up afresh.
 */
#include "support/memory_host_files.h"

#include <algorithm>
#include <utility>

#include "services/text/error.h"

namespace deadkeys {

namespace {

constexpr int kMaxLinkHops = 40;

// Paths as views: the fuzzers look paths up many times a run, and a copy each would be most of the
// drive's cost.
std::string_view Normal(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

// "/c/a" gives "/c", while "/c" gives "", which stands for the root; a path with no slash gives ""
// too.
std::string_view ParentOf(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// A link's target taken from the link's folder, with "." and ".." taken away by name: in
// memory no folder is itself a link.
std::string LinkTarget(std::string_view folder, const std::string& target) {
  // From the folder "/c/d", the target "../x" joins to "/c/d/../x" and comes out as "/c/x".
  std::string joined = target.starts_with("/") ? target : std::string(folder) + "/" + target;
  // These are views into joined, which must stay unchanged until the path has been put together.
  std::vector<std::string_view> parts;
  std::string_view rest = joined;
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." at the root stays at the root.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string path;
  for (std::string_view part : parts) (path += '/') += part;
  return path.empty() ? "/" : path;
}

}  // namespace

// Every new file gets its own id and a later time, so a file put over another differs from it in
// the stamp even when the bytes are the same.
MemoryHostFiles::File MemoryHostFiles::NewFile(std::string_view bytes, bool read_only) {
  return File{std::string(bytes), read_only, next_id_++, ++clock_};
}

void MemoryHostFiles::AddFolder(std::string_view path) {
  // Adds the missing parents as well: "/a/b" adds "/a/b" and "/a", then stops at "", which is
  // never stored.
  for (std::string_view folder = Normal(path); !folder.empty(); folder = ParentOf(folder)) {
    if (folders_.find(folder) == folders_.end()) folders_.emplace(folder);
  }
}

void MemoryHostFiles::PutFile(const std::string& path, std::string_view bytes, bool read_only) {
  std::string file(Normal(path));
  AddFolder(ParentOf(file));
  // EntryAt looks at links before files, so a link left here would hide the new file.
  links_.erase(file);
  files_.insert_or_assign(std::move(file), NewFile(bytes, read_only));
}

void MemoryHostFiles::RewriteInPlace(const std::string& path, std::string_view bytes) {
  // Keeps the id and the read-only mark, unlike PutFile; only the bytes and the time change. The
  // path must name a file, as at() throws otherwise, and links are not followed.
  File& file = files_.at(std::string(Normal(path)));
  file.bytes.assign(bytes);
  file.modified = ++clock_;
}

void MemoryHostFiles::PutLink(const std::string& path, const std::string& target) {
  std::string link(Normal(path));
  AddFolder(ParentOf(link));
  // FileBytes looks at files_ alone and would go on giving the old bytes.
  files_.erase(link);
  links_.insert_or_assign(std::move(link), target);
}

// Does nothing when the path is missing, and leaves folders alone. A link goes without its target.
void MemoryHostFiles::RemoveEntry(const std::string& path) {
  std::string_view entry = Normal(path);
  if (auto file = files_.find(entry); file != files_.end()) files_.erase(file);
  if (auto link = links_.find(entry); link != links_.end()) links_.erase(link);
}

bool MemoryHostFiles::HasFile(std::string_view path) const {
  return files_.count(Normal(path)) != 0;
}

// The root in its form as a parent, "", is not found here, so OpenFolderOf and FullPath let it
// through themselves.
bool MemoryHostFiles::HasFolder(std::string_view path) const {
  return folders_.count(Normal(path)) != 0;
}

// A link gives nullopt, as a missing file does; callers that want its target go through Followed
// first. An empty file gives an empty string.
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
    // With "/c" as parent, the order is "/c", "/c-x", "/c/a", "/c/d/e", "/c0": the first two are
    // skipped, "a" is taken, "d/e" is passed over for its slash, and "/c0" ends the walk.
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
  auto key = [](const auto& entry) -> std::string_view { return entry.first; };
  take(files_, key);
  take(links_, key);
  take(folders_, [](const std::string& path) -> std::string_view { return path; });
  // Files, links and folders were appended as three sorted runs, so they are sorted together here.
  // Names that were in the vector before the call keep their places.
  std::sort(names->begin() + static_cast<std::ptrdiff_t>(first), names->end());
}

HostStatus MemoryHostFiles::ListFolder(const std::string& folder, std::vector<std::string>* names) {
  // A failure leaves the caller's names as they were, since they are cleared only after this
  // check.
  if (!HasFolder(folder)) return kPathNotFound;
  names->clear();
  AppendNames(folder, names);
  return kHostOk;
}

// Numbers only go up, so a closed handle does not come back as another entry and Find can refuse
// it.
MemoryHostFiles::Handle MemoryHostFiles::Register(OpenEntry entry) {
  Handle handle = next_handle_++;
  open_[handle] = std::move(entry);
  return handle;
}

// Gives null for an unknown handle and for one of the wrong kind, such as a folder handle passed
// to Read. The pointer is good until that handle is closed.
MemoryHostFiles::OpenEntry* MemoryHostFiles::Find(Handle handle, bool folder) {
  auto found = open_.find(handle);
  if (found == open_.end() || found->second.folder != folder) return nullptr;
  return &found->second;
}

// The handle must have passed Find, because at() throws for an unknown one. The root's path is "",
// so a name in it becomes "/name" with a single slash.
std::string MemoryHostFiles::Joined(Handle folder, const std::string& name) const {
  return open_.at(folder).path + "/" + name;
}

// Reports a link as a link and expects a path without a trailing slash. Where nothing is found,
// the entry goes back as it was made, and CreateFolder and Open count on that kind being kMissing.
HostEntry MemoryHostFiles::EntryAt(std::string_view path) const {
  HostEntry entry;
  if (HasFolder(path)) {
    entry.kind = HostEntry::Kind::kFolder;
  } else if (links_.count(path)) {
    entry.kind = HostEntry::Kind::kLink;
  } else if (auto found = files_.find(path); found != files_.end()) {
    entry.kind = HostEntry::Kind::kFile;
    entry.stamp =
        FileStamp{1, found->second.id, static_cast<std::int64_t>(found->second.bytes.size()),
                  found->second.modified, found->second.modified};
    entry.read_only = found->second.read_only;
    entry.writable = write_protected_ ? kWriteProtected : kHostOk;
  }
  return entry;
}

std::optional<std::string> MemoryHostFiles::Followed(std::string path) const {
  // The path is looked up before each hop, so a chain of 40 links still resolves, while one of 41,
  // or a loop, gives nullopt. A path that is no link comes back unchanged, whether or not it
  // exists.
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    auto link = links_.find(path);
    if (link == links_.end()) return path;
    path = LinkTarget(ParentOf(path), link->second);
  }
  return std::nullopt;
}

HostStatus MemoryHostFiles::OpenFolderOf(const std::string& path, Handle* folder,
                                         std::string* name) {
  // The path must begin with a slash, as the name is taken from one byte past the parent: "/c/a"
  // splits into "/c" and "a", and "/a" into "" and "a".
  std::string_view file = Normal(path);
  std::string_view parent = ParentOf(file);
  // "" is the root folder, which always exists.
  if (!parent.empty() && !HasFolder(parent)) {
    // A parent that is a file gives kPathNotFound; one that is not there at all gives
    // kFileNotFound.
    return files_.count(parent) ? kPathNotFound : kFileNotFound;
  }
  *name = std::string(file.substr(parent.size() + 1));
  *folder = Register(OpenEntry{std::string(parent), 0, false, true});
  return kHostOk;
}

HostStatus MemoryHostFiles::FlushFolder(Handle folder) {
  return Find(folder, true) ? kHostOk : kBadFileNumber;
}

HostStatus MemoryHostFiles::CreateFolder(Handle folder, const std::string& name) {
  if (!Find(folder, true)) return kBadFileNumber;
  std::string path = Joined(folder, name);
  // A name already taken is reported ahead of write protection, here and in Open.
  if (EntryAt(path).kind != HostEntry::Kind::kMissing) return kFileExists;
  if (write_protected_) return kWriteProtected;
  folders_.emplace(std::move(path));
  return kHostOk;
}

HostStatus MemoryHostFiles::FullPath(const std::string& path, std::string* full) {
  std::string absolute = path.starts_with("/") ? path : "/" + path;
  // A relative path counts from the root, and LinkTarget serves here to take out "." and "..":
  // "c/../d/x" becomes "/d/x". Only the parent has to exist, so the path of a file still to be
  // created can be asked for.
  std::optional<std::string> followed = Followed(LinkTarget("/", absolute));
  if (!followed) return kSystemFailure;
  if (!HasFolder(ParentOf(*followed)) && ParentOf(*followed) != "") return kPathNotFound;
  *full = std::move(*followed);
  return kHostOk;
}

HostStatus MemoryHostFiles::Inspect(Handle folder, const std::string& name, HostEntry* entry) {
  if (!Find(folder, true)) return kBadFileNumber;
  *entry = EntryAt(Joined(folder, name));
  return kHostOk;
}

// Gives the target as an absolute path, one hop on, not the text as it was stored: a link "/c/a"
// to "b" gives "/c/b". A name that is missing or no link gives kSystemFailure.
HostStatus MemoryHostFiles::ReadLink(Handle folder, const std::string& name, std::string* target) {
  if (!Find(folder, true)) return kBadFileNumber;
  auto link = links_.find(Joined(folder, name));
  if (link == links_.end()) return kSystemFailure;
  *target = LinkTarget(open_[folder].path, link->second);
  return kHostOk;
}

HostStatus MemoryHostFiles::OpenPath(std::string path, bool writing, Handle* file) {
  HostEntry entry = EntryAt(path);
  switch (entry.kind) {
    case HostEntry::Kind::kMissing:
      return kFileNotFound;
    case HostEntry::Kind::kFile:
      // Write protection is not looked at here; on a protected drive the opening succeeds and
      // Write refuses.
      if (writing && entry.read_only) return kAccessDenied;
      *file = Register(OpenEntry{std::move(path), 0, writing, false});
      return kHostOk;
    // Folders and links end here. Open does not follow a link, whereas OpenStream has followed it
    // before calling.
    default:
      return kAccessDenied;
  }
}

HostStatus MemoryHostFiles::Open(Handle folder, const std::string& name, Opening how,
                                 Handle* file) {
  if (!Find(folder, true)) return kBadFileNumber;
  std::string path = Joined(folder, name);
  if (how == Opening::kRead || how == Opening::kReadWrite) {
    return OpenPath(std::move(path), how == Opening::kReadWrite, file);
  }
  // Every other way of opening creates the file, and so needs a free name.
  if (EntryAt(path).kind != HostEntry::Kind::kMissing) return kFileExists;
  if (write_protected_) return kWriteProtected;
  files_.emplace(path, NewFile("", false));
  *file = Register(OpenEntry{std::move(path), 0, true, false});
  return kHostOk;
}

HostStatus MemoryHostFiles::Rename(Handle folder, const std::string& from, const std::string& to) {
  if (!Find(folder, true)) return kBadFileNumber;
  std::string source = Joined(folder, from);
  std::string target = Joined(folder, to);
  auto moved = files_.find(source);
  // Only files can be moved; a link or folder as the source counts as not found.
  if (moved == files_.end()) return kFileNotFound;
  if (write_protected_) return kWriteProtected;
  if (HasFolder(target)) return kAccessDenied;
  // An append-only drive lets a file take a free name but not replace an entry.
  if (append_only_ && EntryAt(target).kind != HostEntry::Kind::kMissing) return kAccessDenied;
  // The bytes are moved out before the erase destroys them. The id and time go along, so the
  // target then carries the moved file's stamp.
  File file = std::move(moved->second);
  files_.erase(moved);
  // A link at the target is itself replaced; the file it points to is untouched.
  links_.erase(target);
  files_.insert_or_assign(std::move(target), std::move(file));
  return kHostOk;
}

HostStatus MemoryHostFiles::Remove(Handle folder, const std::string& name) {
  if (!Find(folder, true)) return kBadFileNumber;
  std::string path = Joined(folder, name);
  HostEntry::Kind kind = EntryAt(path).kind;
  if (kind == HostEntry::Kind::kMissing) return kFileNotFound;
  if (kind == HostEntry::Kind::kFolder) return kAccessDenied;
  if (write_protected_) return kWriteProtected;
  if (append_only_) return kAccessDenied;
  RemoveEntry(path);
  return kHostOk;
}

HostStatus MemoryHostFiles::Identify(Handle file, HostEntry* entry) {
  OpenEntry* open = Find(file, false);
  if (open == nullptr) return kBadFileNumber;
  *entry = EntryAt(open->path);
  return kHostOk;
}

// Reading goes on from the handle's position, which Write moves too. At the end of the file the
// result is kHostOk with no bytes.
HostStatus MemoryHostFiles::Read(Handle file, std::size_t max_bytes, std::string* bytes) {
  OpenEntry* open = Find(file, false);
  if (open == nullptr) return kBadFileNumber;
  const std::string& stored = files_[open->path].bytes;
  // Into the caller's buffer, which keeps its room from one read to the next.
  if (open->position < stored.size()) {
    // assign cuts max_bytes at the end of the file but throws for a start beyond it, which a file
    // shortened under the handle could cause; hence the check.
    bytes->assign(stored, open->position, max_bytes);
  } else {
    bytes->clear();
  }
  open->position += bytes->size();
  return kHostOk;
}

HostStatus MemoryHostFiles::Write(Handle file, std::string_view bytes) {
  OpenEntry* open = Find(file, false);
  if (open == nullptr) return kBadFileNumber;
  if (!open->writable) return kAccessDenied;
  if (write_protected_) return kWriteProtected;
  std::string_view stored_part = bytes;
  // With 3 bytes left, a write of 5 stores 3, moves the position by 3 and returns kDiskFull.
  // Overwritten bytes use up space as well.
  if (space_left_) stored_part = bytes.substr(0, std::min(*space_left_, bytes.size()));
  File& stored_file = files_[open->path];
  std::string& stored = stored_file.bytes;
  // If the file was shortened below the position, the gap is filled with zeros.
  if (stored.size() < open->position) stored.resize(open->position);
  // At position 8 of a 10-byte file, 5 bytes replace the last 2 and make it 13 long.
  stored.replace(open->position, std::min(stored_part.size(), stored.size() - open->position),
                 stored_part);
  stored_file.modified = ++clock_;
  open->position += stored_part.size();
  if (space_left_) *space_left_ -= stored_part.size();
  return stored_part.size() == bytes.size() ? kHostOk : kDiskFull;
}

// Bytes are in place as soon as Write returns, so only the handle is checked, as in FlushFolder.
HostStatus MemoryHostFiles::Flush(Handle file) {
  return Find(file, false) ? kHostOk : kBadFileNumber;
}

HostStatus MemoryHostFiles::TakeOwner(Handle file, const HostEntry&) {
  return Find(file, false) ? kHostOk : kBadFileNumber;
}

// Changes no mode, a read-only mark included; TakeOwner likewise only checks the handle.
HostStatus MemoryHostFiles::TakeMode(Handle file, const HostEntry*) {
  return Find(file, false) ? kHostOk : kBadFileNumber;
}

// Takes file and folder handles alike; closing one twice gives kBadFileNumber.
HostStatus MemoryHostFiles::Close(Handle handle) {
  return open_.erase(handle) ? kHostOk : kBadFileNumber;
}

// Follows links, unlike Inspect. A missing path is still kHostOk, with the entry telling so; only
// a chain too long to follow fails.
HostStatus MemoryHostFiles::InspectPath(const std::string& path, HostEntry* entry) {
  std::optional<std::string> followed = Followed(std::string(Normal(path)));
  if (!followed) return kSystemFailure;
  *entry = EntryAt(*followed);
  return kHostOk;
}

HostStatus MemoryHostFiles::OpenStream(const std::string& path, Handle* file) {
  std::optional<std::string> followed = Followed(std::string(Normal(path)));
  if (!followed) return kSystemFailure;
  return OpenPath(std::move(*followed), false, file);
}

}  // namespace deadkeys
