// Replacing a file's contents by copy on write: until its entry is pointed at the new chain,
// the old file is whole; from then on, the new one is. A crash between two steps leaves at
// worst clusters that no entry names, which a disk check reclaims.
#include <algorithm>

#include "services/fat/fat_volume.h"
#include "services/text/error.h"

namespace deadkeys {

std::uint32_t FatVolume::ClustersFor(std::uint64_t bytes) const {
  std::uint32_t cluster_bytes = geometry_.ClusterBytes();
  return static_cast<std::uint32_t>((bytes + cluster_bytes - 1) / cluster_bytes);
}

FatStatus FatVolume::WriteChain(std::string_view bytes, const std::vector<std::uint32_t>& chain) {
  std::uint32_t cluster_bytes = geometry_.ClusterBytes();
  // Runs of neighbouring clusters in one write each, the last sector filled up with zeros.
  for (std::size_t run = 0; run < chain.size();) {
    std::size_t end = run + 1;
    while (end < chain.size() && chain[end] == chain[end - 1] + 1) ++end;
    std::string_view part =
        bytes.substr(run * std::size_t{cluster_bytes}, (end - run) * std::size_t{cluster_bytes});
    std::string padded(part);
    padded.resize((padded.size() + kSectorSize - 1) / kSectorSize * kSectorSize, '\0');
    if (FatStatus written = io_.Write(geometry_.ClusterOffset(chain[run]), padded); !written.ok()) {
      return written;
    }
    run = end;
  }
  if (FatStatus flushed = io_.Flush(); !flushed.ok()) return flushed;
  if (FatStatus linked = table_.Link(chain); !linked.ok()) return linked;
  return table_.WriteBack();
}

FatStatus FatVolume::Replace(const FatFile& file, std::string_view bytes, DosTimestamp when,
                             FatFile* replaced, bool* committed) {
  if (committed != nullptr) *committed = false;
  if (bytes.size() > kLargestFile) {
    return FatFailure(kDiskFull, "a FAT file holds less than 4 GB");
  }
  // The file must still be the one that was read: its entry as it was, and sound.
  std::array<char, kSectorSize> sector;
  std::uint64_t sector_start = file.entry_offset / kSectorSize * kSectorSize;
  if (FatStatus read = io_.Read(sector_start, sector); !read.ok()) return read;
  const char* entry = sector.data() + (file.entry_offset - sector_start);
  FatFile now = FileOfEntry(entry, geometry_.type);
  now.entry_offset = file.entry_offset;
  now.path = file.path;
  if (!now.SameEntry(file)) {
    return FatFailure(kSystemFailure, "file " + file.path + " changed since it was read");
  }
  if (now.IsDirectory()) return FatFailure(kAccessDenied, file.path + " is a folder, not a file");
  if (now.IsReadOnly())
    return FatFailure(kAccessDenied, file.path + " has the read-only attribute");
  std::vector<std::uint32_t> old_chain;
  if (FatStatus checked = FileChain(now, &old_chain); !checked.ok()) return checked;
  // Freeing a chain that runs into the folders above the file would free them too.
  Folder parent;
  std::optional<std::string> last;
  std::vector<std::uint32_t> folder_clusters;
  if (FatStatus walked = ParentOf(file.path, &parent, &last, &folder_clusters); !walked.ok()) {
    return walked;
  }
  std::sort(folder_clusters.begin(), folder_clusters.end());
  for (std::uint32_t cluster : old_chain) {
    if (std::binary_search(folder_clusters.begin(), folder_clusters.end(), cluster)) {
      return FatFailure(kMediaError, "the cluster chain of file " + file.path +
                                         " runs into cluster " + std::to_string(cluster) +
                                         ", which a folder above it holds");
    }
  }

  std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
  std::uint32_t needed = ClustersFor(size);
  std::vector<std::uint32_t> new_chain;
  if (FatStatus free = table_.FindFree(needed, AllocationHint(), &new_chain); !free.ok()) {
    free.reason = "no room for the new " + file.path + " beside the old one: " + free.reason;
    return free;
  }
  auto failed = [this](FatStatus status) {
    table_.Forget();  // the cache may hold what never reached the image
    return status;
  };
  bool allocating = needed != 0 || !old_chain.empty();
  if (allocating) {
    if (FatStatus begun = BeginAllocation(); !begun.ok()) return failed(begun);
  }

  // 1. and 2. The bytes, into the free clusters, then the new chain into every FAT.
  if (FatStatus written = WriteChain(bytes, new_chain); !written.ok()) return failed(written);
  // 3. The entry, pointed at the new chain in one sector write.
  std::uint32_t first = new_chain.empty() ? 0 : new_chain.front();
  SetEntryContents(sector.data() + (file.entry_offset - sector_start), geometry_.type, first, size,
                   when);
  if (FatStatus written = io_.Write(sector_start, std::string_view(sector.data(), sector.size()));
      !written.ok()) {
    return failed(written);
  }
  if (FatStatus flushed = io_.Flush(); !flushed.ok()) return failed(flushed);
  if (committed != nullptr) *committed = true;
  FatFile result = FileOfEntry(sector.data() + (file.entry_offset - sector_start), geometry_.type);
  result.entry_offset = file.entry_offset;
  result.path = file.path;
  *replaced = result;
  // 4. The old chain, freed.
  for (std::uint32_t cluster : old_chain) {
    if (FatStatus freed = table_.Set(cluster, 0); !freed.ok()) return failed(freed);
  }
  if (FatStatus written = table_.WriteBack(); !written.ok()) return failed(written);
  std::int64_t change = std::int64_t{static_cast<std::int64_t>(old_chain.size())} - needed;
  if (allocating) {
    if (FatStatus ended = EndAllocation(change); !ended.ok()) return failed(ended);
  }
  return FatOk();
}

}  // namespace deadkeys
