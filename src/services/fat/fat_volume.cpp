/*
 * Mounts a FAT volume, resolves DOS paths on it, reads its files and keeps FAT32's count of free
 * clusters. Mount parses the boot sector first, because the geometry from it is what folders,
 * chains and offsets are worked out with. ParentOf walks the folders down from the root; Find adds
 * the last component, and ListFolder and Open start from Find. No open state is kept: a FatFile is
 * a snapshot of an entry, and Read checks its chain again through FileChain. BeginAllocation and
 * EndAllocation go around a change to the FAT, in that order, and share free_before_.
 */
#include "services/fat/fat_volume.h"

#include <algorithm>

#include "services/fat/byte_fields.h"
#include "services/text/error.h"

namespace deadkeys {

namespace {

// The FSInfo sector's signatures and fields.
constexpr std::uint32_t kFsInfoLead = 0x41615252;
constexpr std::uint32_t kFsInfoMiddle = 0x61417272;
constexpr std::uint32_t kFsInfoTrail = 0xAA550000;
constexpr std::size_t kFsInfoMiddleAt = 484;
constexpr std::size_t kFsInfoFreeAt = 488;
constexpr std::size_t kFsInfoHintAt = 492;
constexpr std::size_t kFsInfoTrailAt = 508;
// Stands for a count that is not known; BeginAllocation writes it, and leaves a field that already
// holds it alone.
constexpr std::uint32_t kUnknownCount = 0xFFFFFFFF;

// The components are views into path, which has to outlive them. Empty ones are dropped, so
// doubled, leading and trailing separators do not matter, and a path of separators alone gives no
// components: that is the root.
std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> components;
  while (!path.empty()) {
    std::size_t separator = path.find_first_of("\\/");
    std::string_view component = path.substr(0, separator);
    if (!component.empty()) components.push_back(component);
    if (separator == std::string_view::npos) break;
    path.remove_prefix(separator + 1);
  }
  return components;
}

// Serves any refusal about a path, Open's kAccessDenied among them; the status passed in decides
// the error.
FatStatus NotFound(HostStatus status, const std::string& path, const char* what) {
  return FatFailure(status, path + " " + what);
}

}  // namespace

// table_ refers to this object's io_, so io_ has to be declared before it, and a copied volume's
// table would still use the first one's io_. Mount hands the volume out by pointer, which keeps it
// in place.
FatVolume::FatVolume(BlockDevice& device, const DiskImage& image, const FatGeometry& geometry)
    : io_(device, image.volume_offset, image.volume_size),
      geometry_(geometry),
      table_(io_, geometry_) {}

// Reads through a VolumeIo of its own, as the volume cannot be built before its geometry is known.
// *volume is set at the very end, so a failure leaves the caller's pointer as it was.
FatStatus FatVolume::Mount(BlockDevice& device, const DiskImage& image,
                           std::unique_ptr<FatVolume>* volume) {
  VolumeIo io(device, image.volume_offset, image.volume_size);
  std::array<char, kSectorSize> boot;
  if (FatStatus read = io.Read(0, boot); !read.ok()) return read;
  FatGeometry geometry;
  if (FatStatus parsed = ParseBootSector(boot, image.volume_size, &geometry); !parsed.ok()) {
    return parsed;
  }
  std::unique_ptr<FatVolume> mounted(new FatVolume(device, image, geometry));
  if (geometry.fsinfo_sector != 0) {
    std::array<char, kSectorSize> fsinfo;
    if (FatStatus read = io.Read(std::uint64_t{geometry.fsinfo_sector} * kSectorSize, fsinfo);
        !read.ok()) {
      return read;
    }
    // Without its signatures the sector is not FSInfo, and is left alone.
    mounted->has_fsinfo_ = Little32(fsinfo.data()) == kFsInfoLead &&
                           Little32(fsinfo.data() + kFsInfoMiddleAt) == kFsInfoMiddle &&
                           Little32(fsinfo.data() + kFsInfoTrailAt) == kFsInfoTrail;
    // Stored whether or not the signatures matched; AllocationHint and BeginAllocation look at
    // has_fsinfo_ before they use them.
    mounted->fsinfo_free_ = Little32(fsinfo.data() + kFsInfoFreeAt);
    mounted->fsinfo_hint_ = Little32(fsinfo.data() + kFsInfoHintAt);
  }
  *volume = std::move(mounted);
  return FatOk();
}

FatStatus FatVolume::MountImage(BlockDevice& device, std::string_view image_name,
                                std::unique_ptr<FatVolume>* volume) {
  DiskImage image;
  if (FatStatus found = RecogniseImage(device, image_name, &image); !found.ok()) return found;
  return Mount(device, image, volume);
}

FatStatus FatVolume::ReadRoot(Folder* root) {
  // FAT12 and FAT16 keep the root in a fixed area outside the clusters, which 0 stands for here;
  // FAT32's root is a chain like any other folder's.
  std::uint32_t first = geometry_.type == FatType::kFat32 ? geometry_.root_cluster : 0;
  return ReadFolder(io_, table_, geometry_, first, "\\", root);
}

// The last component is split off but not looked up, so whether it has to exist is the caller's
// decision. parent and last are set on success alone, while folder_clusters grows along the way
// and keeps what it got when the walk fails.
FatStatus FatVolume::ParentOf(std::string_view path, Folder* parent,
                              std::optional<std::string>* last,
                              std::vector<std::uint32_t>* folder_clusters) {
  std::vector<std::string_view> components = Components(path);
  Folder folder;
  if (FatStatus read = ReadRoot(&folder); !read.ok()) return read;
  auto note = [folder_clusters](const Folder& passed) {
    if (folder_clusters == nullptr) return;
    folder_clusters->insert(folder_clusters->end(), passed.clusters.begin(), passed.clusters.end());
  };
  note(folder);
  // The folders on the way, by first cluster, so that one that leads back up is seen.
  std::vector<std::uint32_t> above = {folder.FirstCluster()};
  // Goes through all components but the last: for \A\B\C it reads A and B. Written as i + 1
  // because size() - 1 would wrap round for the root's empty list.
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    std::string path_so_far = PathBelow(folder.path, components[i]);
    std::optional<ShortName> name = ShortNameOf(components[i]);
    // A component that has no 8.3 form cannot match an entry, so it counts as missing.
    std::optional<std::size_t> index = name ? FindEntry(folder, *name) : std::nullopt;
    if (!index) return NotFound(kPathNotFound, path_so_far, "does not exist");
    FatFile entry = FileOfEntry(folder, *index, geometry_.type);
    if (!entry.IsDirectory()) return NotFound(kPathNotFound, entry.path, "is a file, not a folder");
    // In a folder entry, cluster 0 means the root, so it leads back up just as a cluster already
    // in above does.
    if (entry.first_cluster == 0 ||
        std::find(above.begin(), above.end(), entry.first_cluster) != above.end()) {
      return FatFailure(kMediaError, "folder " + entry.path +
                                         " leads back to a folder above it: the folders loop");
    }
    Folder next;
    if (FatStatus read = ReadFolder(io_, table_, geometry_, entry.first_cluster, entry.path, &next);
        !read.ok()) {
      return read;
    }
    above.push_back(entry.first_cluster);
    note(next);
    folder = std::move(next);
  }
  *last = components.empty() ? std::nullopt : std::optional<std::string>(components.back());
  *parent = std::move(folder);
  return FatOk();
}

FatStatus FatVolume::Find(std::string_view path, FatFile* file) {
  Folder parent;
  std::optional<std::string> last;
  if (FatStatus walked = ParentOf(path, &parent, &last); !walked.ok()) return walked;
  // No entry describes the root, so a FatFile is made up for it.
  if (!last) {
    FatFile root;
    root.path = "\\";
    root.attributes = attribute::kDirectory;
    root.first_cluster = parent.FirstCluster();
    *file = root;
    return FatOk();
  }
  std::optional<ShortName> name = ShortNameOf(*last);
  std::optional<std::size_t> index = name ? FindEntry(parent, *name) : std::nullopt;
  if (!index) return NotFound(kFileNotFound, PathBelow(parent.path, *last), "does not exist");
  *file = FileOfEntry(parent, *index, geometry_.type);
  return FatOk();
}

FatStatus FatVolume::ListFolder(std::string_view path, std::vector<std::string>* names) {
  FatFile found;
  if (FatStatus status = Find(path, &found); !status.ok()) {
    // Here the last component is meant to be a folder as well, so its absence is a missing path
    // and not a missing file.
    if (status.status == kFileNotFound) status.status = kPathNotFound;
    return status;
  }
  if (!found.IsDirectory()) return NotFound(kPathNotFound, found.path, "is a file, not a folder");
  Folder folder;
  // The root goes through ReadRoot, since a fixed root has no first cluster to read from.
  FatStatus read = found.path == "\\" ? ReadRoot(&folder)
                                      : ReadFolder(io_, table_, geometry_, found.first_cluster,
                                                   found.path, &folder);
  if (!read.ok()) return read;
  names->clear();
  for (std::size_t index : ListedEntries(folder)) {
    names->push_back(DisplayName(FileOfEntry(folder, index, geometry_.type).short_name));
  }
  return FatOk();
}

// On success the chain has exactly the clusters the size calls for, which is what lets Read index
// it without further checks. An empty file must have no first cluster, and a file with bytes must
// have one.
FatStatus FatVolume::FileChain(const FatFile& file, std::vector<std::uint32_t>* chain) {
  chain->clear();
  std::uint64_t cluster_bytes = geometry_.ClusterBytes();
  // Rounds up: 4097 bytes in clusters of 2048 need (4097 + 2047) / 2048 = 3. The sum is 64 bits
  // wide, as a size near the 32-bit limit would otherwise wrap.
  std::uint64_t needed = (std::uint64_t{file.size} + cluster_bytes - 1) / cluster_bytes;
  std::string size = std::to_string(file.size) + " bytes";
  if (needed == 0 && file.first_cluster == 0) return FatOk();
  if (needed == 0) {
    return FatFailure(kMediaError, "file " + file.path + " has no bytes, yet a cluster chain");
  }
  if (file.first_cluster == 0) {
    return FatFailure(kMediaError, "file " + file.path + " has " + size + ", yet no cluster");
  }
  // Has to come before the cast below: a number no larger than cluster_count fits in 32 bits.
  if (needed > geometry_.cluster_count) {
    return FatFailure(kMediaError, "file " + file.path + " claims " + size +
                                       ", more than the whole volume holds");
  }
  std::uint32_t wanted = static_cast<std::uint32_t>(needed);
  if (FatStatus followed = table_.FollowChain(file.first_cluster, wanted, "file " + file.path,
                                              "all that its " + size + " need", chain);
      !followed.ok()) {
    return followed;
  }
  // FollowChain refuses a chain that is too long; one that is too short is caught here.
  if (chain->size() < wanted) {
    return FatFailure(kMediaError, "the cluster chain of file " + file.path + " ends after " +
                                       ClusterCount(chain->size()) + ", short of its " + size);
  }
  return FatOk();
}

FatStatus FatVolume::Open(std::string_view path, FatAccess access, FatFile* file) {
  FatFile found;
  if (FatStatus status = Find(path, &found); !status.ok()) return status;
  if (found.IsDirectory()) return NotFound(kAccessDenied, found.path, "is a folder, not a file");
  if (access == FatAccess::kReadWrite && found.IsReadOnly()) {
    return NotFound(kAccessDenied, found.path, "has the read-only attribute");
  }
  // The chain itself is not kept. Walking it now makes a damaged file fail when it is opened, not
  // halfway through reading.
  std::vector<std::uint32_t> chain;
  if (FatStatus checked = FileChain(found, &chain); !checked.ok()) return checked;
  *file = found;
  return FatOk();
}

FatStatus FatVolume::Read(const FatFile& file, std::uint64_t offset, std::size_t max_bytes,
                          std::string* bytes) {
  bytes->clear();
  std::vector<std::uint32_t> chain;
  if (FatStatus checked = FileChain(file, &chain); !checked.ok()) return checked;
  // Reading at or past the end is no error and gives no bytes.
  if (offset >= file.size) return FatOk();
  // max_bytes is cut to the file's size before the addition, so the sum cannot overflow. With 5000
  // bytes, offset 4096 and max_bytes 2000, end is 5000 and 904 bytes are read.
  std::uint64_t end =
      std::min<std::uint64_t>(file.size, offset + std::min<std::uint64_t>(max_bytes, file.size));
  bytes->resize(static_cast<std::size_t>(end - offset));
  std::uint64_t cluster_bytes = geometry_.ClusterBytes();
  // Clusters that follow one another on the volume are read at once.
  for (std::uint64_t at = offset; at < end;) {
    std::size_t index = static_cast<std::size_t>(at / cluster_bytes);
    std::size_t last = index;
    // Extends the run while the next cluster is adjacent and still needed. With clusters of 2048
    // bytes, chain 10, 11, 20 and bytes 1000 to 5000 wanted, the first read takes 3096 bytes from
    // clusters 10 and 11, the second 904 from cluster 20.
    while (last + 1 < chain.size() && chain[last + 1] == chain[last] + 1 &&
           (last + 1) * cluster_bytes < end) {
      ++last;
    }
    std::uint64_t run_end = std::min<std::uint64_t>(end, (last + 1) * cluster_bytes);
    std::span<char> into(bytes->data() + (at - offset), static_cast<std::size_t>(run_end - at));
    if (FatStatus read = io_.Read(geometry_.ClusterOffset(chain[index]) + at % cluster_bytes, into);
        !read.ok()) {
      return read;
    }
    at = run_end;
  }
  return FatOk();
}

// The bytes must not run past the end of the sector that offset lies in. Nothing is flushed here;
// BeginAllocation and EndAllocation do that after their call.
FatStatus FatVolume::PatchSector(std::uint64_t offset, std::string_view bytes) {
  std::array<char, kSectorSize> sector;
  std::uint64_t start = offset / kSectorSize * kSectorSize;
  if (FatStatus read = io_.Read(start, sector); !read.ok()) return read;
  // With 512-byte sectors and FSInfo in sector 1, the free count is at 1000: start is 512 and the
  // copy begins at byte 488.
  std::copy(bytes.begin(), bytes.end(), sector.begin() + (offset - start));
  return io_.Write(start, std::string_view(sector.data(), sector.size()));
}

// The hint only says where a search begins, so an outdated one does no harm; one that is no
// cluster gives way to 2, the first.
std::uint32_t FatVolume::AllocationHint() const {
  return has_fsinfo_ && geometry_.IsCluster(fsinfo_hint_) ? fsinfo_hint_ : 2;
}

// The unknown mark is flushed before the FAT changes, so a crash in between leaves a count that is
// admittedly unknown, not one that is wrong.
FatStatus FatVolume::BeginAllocation() {
  free_before_.reset();
  if (!has_fsinfo_ || fsinfo_free_ == kUnknownCount) return FatOk();
  // A count larger than the volume is not remembered, and EndAllocation then leaves the field
  // unknown.
  if (fsinfo_free_ <= geometry_.cluster_count) free_before_ = fsinfo_free_;
  char unknown[4];
  WriteLittle(unknown, 4, kUnknownCount);
  std::uint64_t at = std::uint64_t{geometry_.fsinfo_sector} * kSectorSize + kFsInfoFreeAt;
  if (FatStatus written = PatchSector(at, std::string_view(unknown, 4)); !written.ok())
    return written;
  fsinfo_free_ = kUnknownCount;
  return io_.Flush();
}

// change is positive for clusters freed and negative for clusters taken: 100 free before and a
// change of -3 make 97. To be called once the FAT itself is written.
FatStatus FatVolume::EndAllocation(std::int64_t change) {
  if (!free_before_) return FatOk();
  std::int64_t count = std::int64_t{*free_before_} + change;
  // One BeginAllocation serves one EndAllocation; a second call finds nothing and does nothing.
  free_before_.reset();
  // A sum that cannot be right is not written, and the field stays unknown. Signed 64-bit
  // arithmetic lets a negative result show itself.
  if (count < 0 || count > std::int64_t{geometry_.cluster_count}) return FatOk();
  char value[4];
  WriteLittle(value, 4, static_cast<std::uint32_t>(count));
  std::uint64_t at = std::uint64_t{geometry_.fsinfo_sector} * kSectorSize + kFsInfoFreeAt;
  if (FatStatus written = PatchSector(at, std::string_view(value, 4)); !written.ok())
    return written;
  fsinfo_free_ = static_cast<std::uint32_t>(count);
  return io_.Flush();
}

}  // namespace deadkeys
