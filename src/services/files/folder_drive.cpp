#include "services/files/folder_drive.h"

#include <random>
#include <utility>

#include "services/text/error.h"

namespace deadkeys {

namespace {

using Kind = HostEntry::Kind;

// As many as a host follows before it calls the path a loop.
constexpr int kMaxLinkHops = 40;
constexpr int kStagingNameAttempts = 100;

// The hosts' handlers remove one staging file when the process is ended, so there is only
// ever one, in the whole process.
bool staging_in_use = false;

// ".XXXXXX" as mkstemp makes it: the exclusive creation tells whether it is free.
std::string StagingSuffix() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, sizeof kLetters - 2);
  std::string suffix = ".";
  for (int i = 0; i < 6; ++i) suffix += kLetters[pick(random)];
  return suffix;
}

}  // namespace

FolderDrive::~FolderDrive() {
  while (!replacements_.empty()) AbandonReplace(replacements_.begin()->first);
}

HostStatus FolderDrive::ListFolder(const std::string& folder, std::vector<std::string>* names) {
  cause_ = {};
  return host_.ListFolder(folder, names);
}

HostStatus FolderDrive::Locate(const std::string& path, Location* loc) {
  std::string current = path;
  for (int hop = 0;; ++hop) {
    HostFiles::Handle folder = -1;
    std::string name;
    if (HostStatus status = host_.OpenFolderOf(current, &folder, &name); status != kHostOk) {
      return status;
    }
    HostEntry entry;
    HostStatus status = host_.Inspect(folder, name, &entry);
    if (status == kHostOk && entry.kind == Kind::kLink && links_ == Links::kRefused) {
      host_.Close(folder);
      cause_ = {FailureCause::Kind::kLinkRefused, path, ""};
      return kAccessDenied;
    }
    if (status == kHostOk && entry.kind == Kind::kLink) {
      if (hop == kMaxLinkHops) {
        host_.Close(folder);
        cause_ = {FailureCause::Kind::kLinkLoop, path, ""};
        return kSystemFailure;
      }
      std::string target;
      status = Release(folder, host_.ReadLink(folder, name, &target), nullptr);
      if (status != kHostOk) return status;
      current = std::move(target);
      continue;
    }
    if (status != kHostOk) {
      host_.Close(folder);
      return status;
    }
    *loc = Location{folder, std::move(name), std::move(current), entry, hop > 0};
    return kHostOk;
  }
}

HostStatus FolderDrive::OpenRead(const std::string& path, Reading how, Handle* handle,
                                 ReadMark* mark) {
  cause_ = {};
  if (how == Reading::kAnything) {
    // A pipe or a device (/dev/stdin, itself a link to something that is no path) is read
    // as it is named; only a file is looked for where its links lead.
    HostEntry entry;
    if (HostStatus status = host_.InspectPath(path, &entry); status != kHostOk) {
      // A loop of links fails here too: the walk below says so, or the failure stands.
      if (HostStatus located = OpenLocated(path, how, handle, mark); located != kHostOk) {
        return located;
      }
      host_.Close(*handle);
      return status;
    }
    if (entry.kind == Kind::kOther) {
      HostStatus status = host_.OpenStream(path, handle);
      if (status == kHostOk && mark) *mark = ReadMark{entry.stamp, path};
      return status;
    }
  }
  return OpenLocated(path, how, handle, mark);
}

HostStatus FolderDrive::OpenLocated(const std::string& path, Reading how, Handle* handle,
                                    ReadMark* mark) {
  Location loc;
  if (HostStatus status = Locate(path, &loc); status != kHostOk) return status;
  HostStatus status = kHostOk;
  switch (loc.entry.kind) {
    case Kind::kMissing:
      if (loc.through_link) cause_ = {FailureCause::Kind::kDanglingLink, path, loc.where};
      status = kFileNotFound;
      break;
    case Kind::kFile: {
      auto opening =
          how == Reading::kForUpdate ? HostFiles::Opening::kReadWrite : HostFiles::Opening::kRead;
      status = host_.Open(loc.folder, loc.name, opening, handle);
      // The stamp from before the open: should the file change after it, the replace that
      // this mark allows is refused, which is the safe side.
      if (status == kHostOk && mark) *mark = ReadMark{loc.entry.stamp, loc.where};
      break;
    }
    default:
      status = kAccessDenied;  // a folder, a device: no layout file
      break;
  }
  return Release(loc.folder, status, handle);
}

HostStatus FolderDrive::Release(HostFiles::Handle folder, HostStatus status, Handle* opened) {
  HostStatus closed = host_.Close(folder);
  if (status != kHostOk || closed == kHostOk) return status;
  // Every failure of the host counts, so that none can pass unseen.
  if (opened) host_.Close(*opened);
  return closed;
}

HostStatus FolderDrive::CreateEmpty(const std::string& path, Handle* handle, ReadMark* mark) {
  cause_ = {};
  for (int attempt = 0;; ++attempt) {
    Location loc;
    if (HostStatus status = Locate(path, &loc); status != kHostOk) return status;
    if (loc.entry.kind != Kind::kMissing) {
      // Made meanwhile by someone else: opened as it is, its bytes kept.
      if (HostStatus status = host_.Close(loc.folder); status != kHostOk) return status;
      return OpenLocated(path, Reading::kForUpdate, handle, mark);
    }
    if (loc.through_link) {
      // Never a file made through a link, which may lead anywhere.
      host_.Close(loc.folder);
      cause_ = {FailureCause::Kind::kDanglingLink, path, loc.where};
      return kFileNotFound;
    }
    HostStatus status = host_.Open(loc.folder, loc.name, HostFiles::Opening::kCreateNew, handle);
    if (status == kHostOk && mark) {
      HostEntry made;
      status = host_.Identify(*handle, &made);
      if (status == kHostOk) {
        *mark = ReadMark{made.stamp, loc.where};
      } else {
        host_.Close(*handle);
      }
    }
    status = Release(loc.folder, status, handle);
    if (status != kFileExists || attempt > 0) return status;
  }
}

HostStatus FolderDrive::Size(Handle handle, std::int64_t* size) {
  HostEntry entry;
  if (HostStatus status = host_.Identify(handle, &entry); status != kHostOk) return status;
  *size = entry.stamp.size;
  return kHostOk;
}

HostStatus FolderDrive::Read(Handle handle, std::size_t max_bytes, std::string* bytes) {
  return host_.Read(handle, max_bytes, bytes);
}

HostStatus FolderDrive::Close(Handle handle) {
  if (replacements_.count(handle)) {
    AbandonReplace(handle);
    return kHostOk;
  }
  return host_.Close(handle);
}

HostStatus FolderDrive::Replaceable(const Location& loc, const std::string& path) {
  switch (loc.entry.kind) {
    case Kind::kMissing:
      if (!loc.through_link) return kHostOk;
      cause_ = {FailureCause::Kind::kDanglingLink, path, loc.where};
      return kFileNotFound;
    case Kind::kFile:
      if (loc.entry.read_only) return kAccessDenied;
      return loc.entry.writable;
    default:
      return kAccessDenied;
  }
}

HostStatus FolderDrive::BeginReplace(const std::string& path, const ReadMark* read,
                                     Handle* handle) {
  cause_ = {};
  if (staging_in_use) return kTooManyFiles;
  Replacement replacement;
  replacement.path = path;
  Location loc;
  bool still_read = false;  // the file read still stands where it was read (a pipe included)
  if (read) {
    // Beside the very file read, wherever its path leads now: the check before the rename
    // refuses the replace should that be somewhere else.
    if (HostStatus status = host_.OpenFolderOf(read->where, &loc.folder, &loc.name);
        status != kHostOk) {
      return status;
    }
    loc.where = read->where;
    if (HostStatus status = host_.Inspect(loc.folder, loc.name, &loc.entry); status != kHostOk) {
      host_.Close(loc.folder);
      return status;
    }
    replacement.expected_kind = Kind::kFile;
    replacement.expected_stamp = read->stamp;
    // A link is never what was read, whatever number it was given: links are followed.
    still_read = loc.entry.kind != Kind::kMissing && loc.entry.kind != Kind::kLink &&
                 loc.entry.stamp.SameFile(read->stamp);
    replacement.has_old = still_read && loc.entry.kind == Kind::kFile;
  } else {
    if (HostStatus status = Locate(path, &loc); status != kHostOk) return status;
    replacement.expected_kind = loc.entry.kind;
    replacement.expected_stamp = loc.entry.stamp;
    replacement.has_old = loc.entry.kind == Kind::kFile;
  }
  // A file read that is no longer there is left to the check before the rename to refuse.
  if (HostStatus status = !read || still_read ? Replaceable(loc, path) : kHostOk;
      status != kHostOk) {
    host_.Close(loc.folder);
    return status;
  }
  replacement.folder = loc.folder;
  replacement.name = std::move(loc.name);
  replacement.where = std::move(loc.where);
  replacement.old = loc.entry;

  HostFiles::Handle file = -1;
  if (HostStatus status = CreateStaging(replacement, &file); status != kHostOk) {
    host_.Close(replacement.folder);
    return status;
  }
  staging_in_use = true;
  // The owner first: a rewrite that would take the file from its owner stops before a byte
  // is written.
  if (replacement.has_old) {
    if (HostStatus status = host_.TakeOwner(file, replacement.old); status != kHostOk) {
      if (status == kAccessDenied) {
        cause_ = {FailureCause::Kind::kOwnerNotKept, replacement.where, ""};
      }
      host_.Close(file);
      DropStaging(replacement);
      return status;
    }
  }
  replacements_.emplace(file, std::move(replacement));
  *handle = file;
  return kHostOk;
}

HostStatus FolderDrive::CreateStaging(Replacement& replacement, HostFiles::Handle* file) {
  HostStatus status = kHostOk;
  for (int attempt = 0; attempt < kStagingNameAttempts; ++attempt) {
    replacement.staging_name = replacement.name + StagingSuffix();
    status = host_.Open(replacement.folder, replacement.staging_name,
                        HostFiles::Opening::kCreateStaging, file);
    if (status != kFileExists) return status;
  }
  return status;
}

HostStatus FolderDrive::Write(Handle handle, std::string_view bytes) {
  if (!replacements_.count(handle)) return kBadFileNumber;
  return host_.Write(handle, bytes);
}

bool FolderDrive::Expected(const Replacement& replacement, const HostEntry& entry) const {
  if (entry.kind != replacement.expected_kind) return false;
  return entry.kind == Kind::kMissing || entry.stamp == replacement.expected_stamp;
}

HostStatus FolderDrive::StillThere(const Replacement& replacement, bool* same) {
  Location now;
  if (HostStatus status = Locate(replacement.path, &now); status != kHostOk) return status;
  if (HostStatus status = host_.Close(now.folder); status != kHostOk) return status;
  HostEntry held;
  if (HostStatus status = host_.Inspect(replacement.folder, replacement.name, &held);
      status != kHostOk) {
    return status;
  }
  *same = now.where == replacement.where && Expected(replacement, now.entry) &&
          Expected(replacement, held);
  return kHostOk;
}

ReplaceOutcome FolderDrive::CommitReplace(Handle handle) {
  cause_ = {};
  ReplaceOutcome outcome;
  auto found = replacements_.find(handle);
  if (found == replacements_.end()) {
    outcome.committed = kBadFileNumber;
    return outcome;
  }
  Replacement replacement = std::move(found->second);
  replacements_.erase(found);

  HostStatus status = host_.TakeMode(handle, replacement.has_old ? &replacement.old : nullptr);
  if (status == kHostOk) status = host_.Flush(handle);
  HostStatus closed = host_.Close(handle);
  if (status == kHostOk) status = closed;
  bool same = false;
  if (status == kHostOk) status = StillThere(replacement, &same);
  if (status != kHostOk || !same) {
    DropStaging(replacement);
    outcome.committed = status;
    outcome.changed = status == kHostOk;
    return outcome;
  }
  outcome.committed = host_.Rename(replacement.folder, replacement.staging_name, replacement.name);
  if (outcome.committed != kHostOk) {
    DropStaging(replacement);
    return outcome;
  }
  staging_in_use = false;
  outcome.flushed = host_.FlushFolder(replacement.folder);
  closed = host_.Close(replacement.folder);
  // A folder whose handle does not close cleanly cannot be counted on as flushed either.
  if (outcome.flushed == kHostOk) outcome.flushed = closed;
  return outcome;
}

void FolderDrive::AbandonReplace(Handle handle) {
  auto found = replacements_.find(handle);
  if (found == replacements_.end()) return;
  Replacement replacement = std::move(found->second);
  replacements_.erase(found);
  host_.Close(handle);
  DropStaging(replacement);
}

void FolderDrive::DropStaging(const Replacement& replacement) {
  HostStatus removed = host_.Remove(replacement.folder, replacement.staging_name);
  // Already gone is no failure: the host's signal cleanup may have taken it.
  if (removed != kHostOk && removed != kFileNotFound) {
    leftovers_.push_back(replacement.where +
                         replacement.staging_name.substr(replacement.name.size()));
  }
  staging_in_use = false;
  host_.Close(replacement.folder);
}

std::vector<std::string> FolderDrive::TakeLeftovers() {
  std::vector<std::string> taken;
  taken.swap(leftovers_);
  return taken;
}

bool FolderDrive::SameFile(const std::string& a, const std::string& b) {
  HostEntry first, second;
  if (host_.InspectPath(a, &first) != kHostOk || host_.InspectPath(b, &second) != kHostOk) {
    return false;
  }
  if (first.kind == Kind::kMissing || second.kind == Kind::kMissing) return false;
  return first.stamp.SameFile(second.stamp);
}

std::optional<HostStatus> FolderDrive::WriteToDevice(const std::string& path,
                                                     std::string_view bytes) {
  return host_.WriteToDevice(path, bytes);
}

}  // namespace deadkeys
