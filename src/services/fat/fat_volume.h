// A FAT12, FAT16 or FAT32 volume inside a disk image, as the file services need it: DOS paths
// resolved as in a folder, files read, an empty file created, and a file replaced by copy on
// write, so that a crash at any point leaves the old file or the new one whole.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/fat/boot_sector.h"
#include "services/fat/disk_image.h"
#include "services/fat/fat_directory.h"
#include "services/fat/fat_status.h"
#include "services/fat/fat_table.h"
#include "services/fat/volume_io.h"
#include "services/host/block_device.h"

namespace deadkeys {

enum class FatAccess { kRead, kReadWrite };

// A FAT file's size is a 32-bit field.
inline constexpr std::uint64_t kLargestFile = 0xFFFFFFFF;

// Paths are DOS paths inside the volume, without a drive: "\WINDOWS\SYSTEM\KBDSP.KBD" (the
// leading backslash may be left out, a slash does for a backslash). Each component is matched
// against the 8.3 names whatever the case of its letters; long names are never looked at.
class FatVolume {
 public:
  // Reads the volume's boot sector (and FAT32's FSInfo sector); the device must outlive it.
  static FatStatus Mount(BlockDevice& device, const DiskImage& image,
                         std::unique_ptr<FatVolume>* volume);
  // Finds the volume in the image (RecogniseImage), then mounts it.
  static FatStatus MountImage(BlockDevice& device, std::string_view image_name,
                              std::unique_ptr<FatVolume>* volume);

  const FatGeometry& geometry() const { return geometry_; }

  // The names in a folder, as DOS lists them ("KBDSP.KBD"); 76 when it is missing or a file.
  FatStatus ListFolder(std::string_view path, std::vector<std::string>* names);
  // The file or folder a path names: 76 when a folder on the way is missing or is a file, 53
  // when the last component is missing.
  FatStatus Find(std::string_view path, FatFile* file);
  // A file to read, or to replace as well: as Find, then 75 for a folder, and for a file with
  // the read-only attribute when it is to be replaced; its cluster chain is checked.
  FatStatus Open(std::string_view path, FatAccess access, FatFile* file);
  // Up to max_bytes of the file from offset; fewer only where it ends.
  FatStatus Read(const FatFile& file, std::uint64_t offset, std::size_t max_bytes,
                 std::string* bytes);
  // A new empty file in a free entry of its folder, named in upper case. A full folder grows
  // by a cluster; a full fixed root folder or a full disk is 61, a folder that is missing 76,
  // a name that cannot be 8.3 64. A file that exists already is given back as it is; a folder
  // there is 75.
  FatStatus CreateEmpty(std::string_view path, DosTimestamp when, FatFile* file);
  // A new file holding bytes, made as CreateEmpty makes one; 58 when the name is taken. The
  // bytes and their chain are written (and flushed) before the entry that names them, so a
  // crash leaves no file or the whole one. committed, when given, says whether the entry was
  // written: a failure after it (the free count) leaves the file in place.
  FatStatus CreateFile(std::string_view path, std::string_view bytes, DosTimestamp when,
                       FatFile* file, bool* committed = nullptr);
  // Replaces the file's contents, which must still be those it had when it was opened (51
  // otherwise): the bytes go into free clusters, the new chain into every FAT, then the entry
  // is pointed at it in one sector write, and the old chain is freed; each step is flushed
  // before the next. Nothing is written when the new bytes do not fit beside the old (61).
  // Once the entry is written, replaced is the file as it now is and committed (when given)
  // true: a failure after that (freeing the old chain) leaves the new file in place and at worst
  // clusters that no file holds.
  FatStatus Replace(const FatFile& file, std::string_view bytes, DosTimestamp when,
                    FatFile* replaced, bool* committed = nullptr);

 private:
  FatVolume(BlockDevice& device, const DiskImage& image, const FatGeometry& geometry);

  FatStatus ReadRoot(Folder* root);
  // The folder that holds the path's last component, and that component; the root's own
  // path has no last component. folder_clusters, when given, gets the clusters of every
  // folder on the way.
  FatStatus ParentOf(std::string_view path, Folder* parent, std::optional<std::string>* last,
                     std::vector<std::uint32_t>* folder_clusters = nullptr);
  // A file's clusters, checked against its size.
  FatStatus FileChain(const FatFile& file, std::vector<std::uint32_t>* chain);
  FatStatus GrowFolder(Folder* folder);
  std::uint32_t ClustersFor(std::uint64_t bytes) const;
  // The bytes into the clusters of chain (flushed), then the chain into every FAT (flushed):
  // until an entry names it, a crash leaves at worst clusters that no file holds.
  FatStatus WriteChain(std::string_view bytes, const std::vector<std::uint32_t>& chain);
  // Writes bytes over part of one sector: the sector is read and written back whole.
  FatStatus PatchSector(std::uint64_t offset, std::string_view bytes);

  // FAT32's count of free clusters: marked unknown before clusters are taken or freed, and
  // set to its new value once they have been.
  FatStatus BeginAllocation();
  FatStatus EndAllocation(std::int64_t change);
  std::uint32_t AllocationHint() const;

  VolumeIo io_;
  FatGeometry geometry_;
  FatTable table_;
  bool has_fsinfo_ = false;
  std::uint32_t fsinfo_free_ = 0;  // as the FSInfo sector holds it now
  std::uint32_t fsinfo_hint_ = 0;
  std::optional<std::uint32_t> free_before_;  // the count known before the allocation begun
};

}  // namespace deadkeys
