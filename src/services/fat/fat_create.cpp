// Making an empty file in a folder of the volume, the folder grown by a cluster when full.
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
  Folder parent;
  std::optional<std::string> last;
  if (FatStatus walked = ParentOf(path, &parent, &last); !walked.ok()) return walked;
  if (!last) return FatFailure(kAccessDenied, "the root folder is a folder, not a file");
  std::string shown = PathBelow(parent.path, *last);
  std::optional<ShortName> name = ShortNameOf(*last);
  if (!name) return FatFailure(kBadFileName, shown + " is not a DOS name (8.3)");
  if (std::optional<std::size_t> index = FindEntry(parent, *name)) {
    FatFile existing = FileOfEntry(parent, *index, geometry_.type);
    if (existing.IsDirectory()) {
      return FatFailure(kAccessDenied, existing.path + " is a folder, not a file");
    }
    *file = existing;
    return FatOk();
  }
  std::optional<std::size_t> next_to_close;
  std::optional<std::size_t> index = FreeEntry(parent, &next_to_close);
  if (!index) {
    std::size_t first_new = parent.EntryCount();
    if (FatStatus grown = GrowFolder(&parent); !grown.ok()) return grown;
    index = first_new;
  }
  // An entry that takes the end mark's place hands the mark on to the next one first, so that
  // nothing after it comes to life.
  if (next_to_close) {
    if (FatStatus written = PatchSector(parent.EntryOffset(*next_to_close), std::string(1, '\0'));
        !written.ok()) {
      return written;
    }
  }
  std::uint64_t offset = parent.EntryOffset(*index);
  if (FatStatus written = PatchSector(offset, NewFileEntry(*name, when)); !written.ok()) {
    return written;
  }
  if (FatStatus flushed = io_.Flush(); !flushed.ok()) return flushed;
  FatFile created = FileOfEntry(NewFileEntry(*name, when).data(), geometry_.type);
  created.entry_offset = offset;
  created.path = PathBelow(parent.path, DisplayName(*name));
  *file = created;
  return FatOk();
}

}  // namespace deadkeys
