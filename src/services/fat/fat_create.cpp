// Making a file in a folder of the volume, the folder grown by a cluster when full: its bytes
// and chain first, then the one entry that names them.
#include "services/fat/fat_volume.h"
#include "services/text/error.h"

namespace deadkeys {

FatStatus FatVolume::GrowFolder(Folder* folder) {
  if (folder->clusters.empty()) {
    return FatFailure(kDiskFull, "the root folder is full: it holds all the " +
                                     std::to_string(geometry_.root_entries) +
                                     " entries it has room for");
  }
  if (folder->EntryCount() + folder->piece_bytes / kEntryBytes > kMaxFolderEntries) {
    return FatFailure(kDiskFull, "folder " + folder->path + " is full: it holds " +
                                     std::to_string(folder->EntryCount()) + " entries");
  }
  std::vector<std::uint32_t> found;
  if (FatStatus free = table_.FindFree(1, AllocationHint(), &found); !free.ok()) return free;
  std::uint32_t cluster = found[0];
  auto failed = [this](FatStatus status) {
    table_.Forget();
    return status;
  };
  if (FatStatus begun = BeginAllocation(); !begun.ok()) return failed(begun);
  // The new cluster is cleared, then closed as a chain of its own, and only then linked: at
  // any crash between, it is at worst a lost cluster.
  std::string empty(folder->piece_bytes, '\0');
  if (FatStatus status = io_.Write(geometry_.ClusterOffset(cluster), empty); !status.ok()) {
    return failed(status);
  }
  if (FatStatus status = io_.Flush(); !status.ok()) return failed(status);
  if (FatStatus status = table_.Link({cluster}); !status.ok()) return failed(status);
  if (FatStatus status = table_.WriteBack(); !status.ok()) return failed(status);
  if (FatStatus status = table_.Set(folder->clusters.back(), cluster); !status.ok()) {
    return failed(status);
  }
  if (FatStatus status = table_.WriteBack(); !status.ok()) return failed(status);
  if (FatStatus status = EndAllocation(-1); !status.ok()) return failed(status);
  folder->clusters.push_back(cluster);
  folder->piece_offsets.push_back(geometry_.ClusterOffset(cluster));
  folder->bytes += empty;
  return FatOk();
}

FatStatus FatVolume::CreateEmpty(std::string_view path, DosTimestamp when, FatFile* file) {
  FatFile existing;
  FatStatus found = Find(path, &existing);
  if (found.ok()) {
    if (existing.IsDirectory()) {
      return FatFailure(kAccessDenied, existing.path + " is a folder, not a file");
    }
    *file = existing;
    return FatOk();
  }
  if (found.status != kFileNotFound) return found;
  return CreateFile(path, "", when, file);
}

FatStatus FatVolume::CreateFile(std::string_view path, std::string_view bytes, DosTimestamp when,
                                FatFile* file, bool* committed) {
  if (committed != nullptr) *committed = false;
  Folder parent;
  std::optional<std::string> last;
  if (FatStatus walked = ParentOf(path, &parent, &last); !walked.ok()) return walked;
  if (!last) return FatFailure(kAccessDenied, "the root folder is a folder, not a file");
  std::string shown = PathBelow(parent.path, *last);
  std::optional<ShortName> name = ShortNameOf(*last);
  if (!name) return FatFailure(kBadFileName, shown + " is not a DOS name (8.3)");
  if (std::optional<std::size_t> index = FindEntry(parent, *name)) {
    return FatFailure(kFileExists, FileOfEntry(parent, *index, geometry_.type).path + " exists");
  }
  if (bytes.size() > kLargestFile) return FatFailure(kDiskFull, "a FAT file holds less than 4 GB");
  std::optional<std::size_t> next_to_close;
  std::optional<std::size_t> index = FreeEntry(parent, &next_to_close);
  if (!index) {
    // The folder grows first, so that the file's clusters are looked for among those left.
    std::size_t first_new = parent.EntryCount();
    if (FatStatus grown = GrowFolder(&parent); !grown.ok()) return grown;
    index = first_new;
  }
  std::vector<std::uint32_t> chain;
  if (FatStatus free = table_.FindFree(ClustersFor(bytes.size()), AllocationHint(), &chain);
      !free.ok()) {
    free.reason = "no room for the new " + shown + ": " + free.reason;
    return free;
  }
  auto failed = [this](FatStatus status) {
    table_.Forget();
    return status;
  };
  if (!chain.empty()) {
    if (FatStatus begun = BeginAllocation(); !begun.ok()) return failed(begun);
    if (FatStatus written = WriteChain(bytes, chain); !written.ok()) return failed(written);
  }
  // An entry that takes the end mark's place hands the mark on to the next one first, so that
  // nothing after it comes to life.
  if (next_to_close) {
    if (FatStatus written = PatchSector(parent.EntryOffset(*next_to_close), std::string(1, '\0'));
        !written.ok()) {
      return failed(written);
    }
  }
  std::string entry = NewFileEntry(*name, when);
  std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
  SetEntryContents(entry.data(), geometry_.type, chain.empty() ? 0 : chain.front(), size, when);
  std::uint64_t offset = parent.EntryOffset(*index);
  if (FatStatus written = PatchSector(offset, entry); !written.ok()) return failed(written);
  if (FatStatus flushed = io_.Flush(); !flushed.ok()) return failed(flushed);
  if (committed != nullptr) *committed = true;
  FatFile created = FileOfEntry(entry.data(), geometry_.type);
  created.entry_offset = offset;
  created.path = PathBelow(parent.path, DisplayName(*name));
  *file = created;
  if (!chain.empty()) {
    std::int64_t taken = static_cast<std::int64_t>(chain.size());
    if (FatStatus ended = EndAllocation(-taken); !ended.ok()) return failed(ended);
  }
  return FatOk();
}

}  // namespace deadkeys
