/*
 * Serves drive calls from a FAT volume: the root prefix is cut from a path, the rest goes to the
 * volume, and a FAT failure comes back as a host status with its reason kept as the cause where
 * needed. An open file is a copy of its directory entry plus a position. A replace gathers its
 * bytes in memory from BeginReplace through Write, and CommitReplace writes them only if the path
 * still holds the entry seen at the start. CreateEmpty, by contrast, goes to the volume at once.
 */
#include "services/files/image_drive.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "services/text/error.h"

namespace deadkeys {

namespace {

constexpr std::string_view kRootMark = "::";

// A directory entry as a read's mark: where it lies, its size, its time written, its start
// cluster and attributes. The same entry with the same contents gives the same mark.
FileStamp StampOf(const FatFile& file) {
  FileStamp stamp;
  stamp.volume = 1;
  stamp.file = file.entry_offset;  // never 0: the boot sector comes first
  stamp.size = file.size;
  // The date takes the high bits, so date 0x5A21 and time 0x6000 give 0x5A216000.
  stamp.modified = std::int64_t{file.written.date} << 16 | file.written.time;
  // Attributes sit above the low 32 bits, clear of the cluster: attributes 0x20 and cluster 5 give
  // 0x2000000005.
  stamp.changed = std::int64_t{file.attributes} << 32 | file.first_cluster;
  return stamp;
}

// What a folder's failure says by its number alone needs no more words.
bool SaidByItsNumber(HostStatus status) {
  return status == kFileNotFound || status == kPathNotFound || status == kAccessDenied ||
         status == kWriteProtected;
}

}  // namespace

DosTimestamp LocalDosTimestamp() {
  std::time_t now = std::time(nullptr);
  // The program has one thread, so localtime's shared result is safe here.
  const std::tm* local = std::localtime(&now);
  // 1 January 1980 is the earliest date a DOS timestamp can hold.
  if (local == nullptr) return MakeDosTimestamp(1980, 1, 1, 0, 0, 0);
  // tm_year counts from 1900 and tm_mon from 0; a leap second, 60, is lowered to 59.
  return MakeDosTimestamp(local->tm_year + 1900, local->tm_mon + 1, local->tm_mday, local->tm_hour,
                          local->tm_min, std::min(local->tm_sec, 59));
}

std::string ImageDrive::RootOf(std::string_view image) {
  return std::string(image) + std::string(kRootMark);
}

FatStatus ImageDrive::Open(std::unique_ptr<BlockDevice> device, const std::string& image,
                           bool writable, std::unique_ptr<ImageDrive>* drive, Clock clock) {
  std::unique_ptr<FatVolume> volume;
  // On failure *drive is left as it was, and the device is released with the parameter that owns
  // it.
  if (FatStatus mounted = FatVolume::MountImage(*device, image, &volume); !mounted.ok()) {
    return mounted;
  }
  // Moving the pointer does not move the device, so the volume mounted on it stays valid.
  drive->reset(new ImageDrive(std::move(device), std::move(volume), RootOf(image), writable,
                              std::move(clock)));
  return FatOk();
}

ImageDrive::ImageDrive(std::unique_ptr<BlockDevice> device, std::unique_ptr<FatVolume> volume,
                       std::string root, bool writable, Clock clock)
    : device_(std::move(device)),
      volume_(std::move(volume)),
      root_(std::move(root)),
      writable_(writable),
      clock_(std::move(clock)) {}

// With root "c.img::", "c.img::/A" gives "/A", "c.img::" gives an empty path, and "c.img::A" gives
// none. The result is a view into path, so it must not outlive it.
std::optional<std::string_view> ImageDrive::Inside(const std::string& path) const {
  std::string_view inside = path;
  if (!inside.starts_with(root_)) return std::nullopt;
  inside.remove_prefix(root_.size());
  if (!inside.empty() && inside.front() != '/') return std::nullopt;
  return inside;
}

// Success passes straight through, so callers can return the result directly. The cause is set
// here but not cleared; the operations that report one clear it first.
HostStatus ImageDrive::Failed(const FatStatus& status, const std::string& path) {
  if (!status.ok() && !SaidByItsNumber(status.status)) {
    cause_ = {FailureCause::Kind::kImageFault, path, status.reason};
  }
  return status.status;
}

HostStatus ImageDrive::Found(const std::string& path, FatFile* file) {
  std::optional<std::string_view> inside = Inside(path);
  if (!inside) return kPathNotFound;
  return Failed(volume_->Find(*inside, file), path);
}

Drive::Handle ImageDrive::Opened(const FatFile& file, ReadMark* mark, const std::string& path) {
  Handle handle = next_handle_++;
  files_[handle] = OpenFile{file, path, 0};
  if (mark) *mark = ReadMark{StampOf(file), path};
  return handle;
}

HostStatus ImageDrive::ListFolder(const std::string& folder, std::vector<std::string>* names) {
  cause_ = {};
  std::optional<std::string_view> inside = Inside(folder);
  if (!inside) return kPathNotFound;
  return Failed(volume_->ListFolder(*inside, names), folder);
}

HostStatus ImageDrive::OpenRead(const std::string& path, Reading how, Handle* handle,
                                ReadMark* mark) {
  cause_ = {};
  std::optional<std::string_view> inside = Inside(path);
  if (!inside) return kPathNotFound;
  bool update = how == Reading::kForUpdate;
  FatFile file;
  // Write access is asked for only on a writable drive. On a read-only one the file is opened for
  // reading first, so a missing file is reported as such before the write-protect refusal below.
  FatAccess access = update && writable_ ? FatAccess::kReadWrite : FatAccess::kRead;
  if (FatStatus opened = volume_->Open(*inside, access, &file); !opened.ok()) {
    return Failed(opened, path);
  }
  if (update && !writable_) return kWriteProtected;
  *handle = Opened(file, mark, path);
  return kHostOk;
}

HostStatus ImageDrive::CreateEmpty(const std::string& path, Handle* handle, ReadMark* mark) {
  cause_ = {};
  std::optional<std::string_view> inside = Inside(path);
  if (!inside) return kPathNotFound;
  if (!writable_) return kWriteProtected;
  FatFile file;
  if (FatStatus created = volume_->CreateEmpty(*inside, clock_(), &file); !created.ok()) {
    return Failed(created, path);
  }
  *handle = Opened(file, mark, path);
  return kHostOk;
}

HostStatus ImageDrive::Size(Handle handle, std::int64_t* size) {
  auto found = files_.find(handle);
  if (found == files_.end()) return kBadFileNumber;
  *size = found->second.file.size;
  return kHostOk;
}

HostStatus ImageDrive::Read(Handle handle, std::size_t max_bytes, std::string* bytes) {
  cause_ = {};
  auto found = files_.find(handle);
  if (found == files_.end()) return kBadFileNumber;
  OpenFile& open = found->second;
  FatStatus read = volume_->Read(open.file, open.position, max_bytes, bytes);
  if (!read.ok()) return Failed(read, open.path);
  // Advances by what came back, not by max_bytes, so a short read leaves the next one at the right
  // place.
  open.position += bytes->size();
  return kHostOk;
}

HostStatus ImageDrive::Close(Handle handle) {
  // Both maps draw handles from one counter, so a handle is in at most one of them. Closing a
  // replace drops its bytes unwritten.
  if (replacements_.erase(handle) == 0 && files_.erase(handle) == 0) return kBadFileNumber;
  return kHostOk;
}

HostStatus ImageDrive::BeginReplace(const std::string& path, const ReadMark* read, Handle* handle) {
  cause_ = {};
  if (!Inside(path)) return kPathNotFound;
  if (!writable_) return kWriteProtected;
  Replacement replacement;
  // The place recorded when the file was read wins over the path passed in.
  replacement.path = read ? read->where : path;
  FatFile now;
  HostStatus found = Found(replacement.path, &now);
  if (found != kHostOk && found != kFileNotFound) return found;
  bool there = found == kHostOk;
  if (read) {
    // A file read that is no longer there as it was is left to the commit to refuse.
    replacement.changed = !there || !(StampOf(now) == read->stamp);
  }
  // A changed file skips these checks and gets no target, yet the caller still receives a handle
  // and learns of the change at the commit.
  if (there && !replacement.changed) {
    if (now.IsDirectory() || now.IsReadOnly()) return kAccessDenied;
    replacement.target = now;
  }
  *handle = next_handle_++;
  replacements_.emplace(*handle, std::move(replacement));
  return kHostOk;
}

HostStatus ImageDrive::Write(Handle handle, std::string_view bytes) {
  auto found = replacements_.find(handle);
  if (found == replacements_.end()) return kBadFileNumber;
  // The block is refused whole; bytes gathered earlier stay.
  if (found->second.bytes.size() + bytes.size() > kLargestFile) return kDiskFull;
  found->second.bytes.append(bytes);
  return kHostOk;
}

ReplaceOutcome ImageDrive::CommitReplace(Handle handle) {
  cause_ = {};
  ReplaceOutcome outcome;
  auto found = replacements_.find(handle);
  if (found == replacements_.end()) {
    outcome.committed = kBadFileNumber;
    return outcome;
  }
  // Taken out of the map first, so the handle is spent whatever the outcome.
  Replacement replacement = std::move(found->second);
  replacements_.erase(found);
  // What stood at the path when the replace began must stand there still.
  FatFile now;
  HostStatus there = Found(replacement.path, &now);
  if (there != kHostOk && there != kFileNotFound) {
    outcome.committed = there;
    return outcome;
  }
  // With no target the path must still be empty: a file created there since the replace began
  // counts as a change and is not overwritten.
  bool same = replacement.target ? there == kHostOk && now.SameEntry(*replacement.target)
                                 : there == kFileNotFound;
  if (replacement.changed || !same) {
    outcome.changed = true;
    return outcome;
  }
  // Inside has a value here, since Found has already accepted this path.
  std::string_view inside = *Inside(replacement.path);
  bool committed = false;
  FatFile written;
  FatStatus status =
      replacement.target
          ? volume_->Replace(*replacement.target, replacement.bytes, clock_(), &written, &committed)
          : volume_->CreateFile(inside, replacement.bytes, clock_(), &written, &committed);
  // Once the entry names the new bytes the rewrite has happened; what fails after it leaves
  // at worst clusters that a disk check frees.
  HostStatus result = status.ok() ? kHostOk : Failed(status, replacement.path);
  // A failure after the entry was switched is reported as flushed, so the caller does not take the
  // old file to be still in place.
  if (committed) {
    outcome.flushed = result;
  } else {
    outcome.committed = result;
  }
  return outcome;
}

void ImageDrive::AbandonReplace(Handle handle) { replacements_.erase(handle); }

// Compares where the directory entries lie, so two spellings of one path match; a path that cannot
// be found matches nothing, not even itself.
bool ImageDrive::SameFile(const std::string& a, const std::string& b) {
  FatFile first, second;
  if (Found(a, &first) != kHostOk || Found(b, &second) != kHostOk) return false;
  return first.entry_offset == second.entry_offset;
}

}  // namespace deadkeys
