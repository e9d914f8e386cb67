/*
 * Reads a FAT volume's parameters from its first sector and works out where its areas lie.
 * LooksLikeBootSector is a loose test of shape; ParseBootSector then checks each value before
 * later sums rely on it, going from the sizes to the area starts, the cluster count and the FAT
 * type. Its result is built in a local copy and handed over only when all checks have passed, so a
 * refused sector leaves the caller's geometry untouched.
 */
#include "services/fat/boot_sector.h"

#include <string>

#include "services/fat/byte_fields.h"
#include "services/text/error.h"

namespace deadkeys {

namespace {

// Offsets of the BIOS parameter block's fields.
constexpr std::size_t kBytesPerSector = 11;
constexpr std::size_t kSectorsPerCluster = 13;
constexpr std::size_t kReservedSectors = 14;
constexpr std::size_t kFatCount = 16;
constexpr std::size_t kRootEntries = 17;
constexpr std::size_t kTotalSectors16 = 19;
constexpr std::size_t kSectorsPerFat16 = 22;
constexpr std::size_t kTotalSectors32 = 32;
// FAT32's extension of it.
constexpr std::size_t kSectorsPerFat32 = 36;
constexpr std::size_t kExtendedFlags = 40;
constexpr std::size_t kVersion = 42;
constexpr std::size_t kRootCluster = 44;
constexpr std::size_t kFsInfoSector = 48;

constexpr std::uint32_t kEntryBytes = 32;
// Microsoft's limits: fewer clusters than these make FAT12, then FAT16.
constexpr std::uint32_t kFat12Limit = 4085;
constexpr std::uint32_t kFat16Limit = 65525;
// The highest cluster number a FAT32 entry can hold below its bad-cluster mark.
constexpr std::uint32_t kFat32LastCluster = 0x0FFFFFF6;
constexpr std::uint32_t kMirroringOff = 0x80;

// Zero needs its own test, since 0 & (0 - 1) is 0 as well.
bool PowerOfTwo(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// For values that contradict each other or the volume; Unsupported is for volumes that may be
// sound but use a form not handled here.
FatStatus Lies(const std::string& what) {
  return FatFailure(kMediaError, "the volume's boot sector is not sound: " + what);
}

FatStatus Unsupported(const std::string& what) {
  return FatFailure(kDeviceFailure, "the volume is " + what + ", which this program cannot use");
}

// How many entries a FAT of the given size holds.
std::uint64_t FatEntries(FatType type, std::uint32_t sectors_per_fat) {
  std::uint64_t bytes = std::uint64_t{sectors_per_fat} * kSectorSize;
  switch (type) {
    case FatType::kFat12:
      // Two 12-bit entries share three bytes: 9 sectors are 4608 bytes and hold 3072 entries.
      return bytes * 2 / 3;
    case FatType::kFat16:
      return bytes / 2;
    case FatType::kFat32:
      return bytes / 4;
  }
  return 0;
}

}  // namespace

const char* FatTypeName(FatType type) {
  switch (type) {
    case FatType::kFat12:
      return "FAT12";
    case FatType::kFat16:
      return "FAT16";
    case FatType::kFat32:
      return "FAT32";
  }
  return "FAT";
}

bool LooksLikeBootSector(std::span<const char, kSectorSize> sector) {
  const char* bytes = sector.data();
  unsigned char jump = static_cast<unsigned char>(bytes[0]);
  // The x86 jump over the parameters: a short jump (EB) with a NOP as third byte, or a near jump
  // (E9).
  bool jumps = (jump == 0xEB && static_cast<unsigned char>(bytes[2]) == 0x90) || jump == 0xE9;
  // The range is wider than what can be read, so that a volume with 1024-byte sectors is still
  // taken for FAT and gets ParseBootSector's exact refusal.
  std::uint32_t sector_bytes = Little16(bytes + kBytesPerSector);
  // The rest of the parameters are left to ParseBootSector, which says what is wrong with them.
  return jumps && PowerOfTwo(sector_bytes) && sector_bytes >= 128 && sector_bytes <= 4096;
}

FatStatus ParseBootSector(std::span<const char, kSectorSize> sector, std::uint64_t volume_bytes,
                          FatGeometry* geometry) {
  const char* bytes = sector.data();
  FatGeometry g;
  std::uint32_t sector_bytes = Little16(bytes + kBytesPerSector);
  if (sector_bytes != kSectorSize) {
    return Unsupported("made of " + std::to_string(sector_bytes) +
                       "-byte sectors (only 512-byte sectors can be read)");
  }
  g.sectors_per_cluster = static_cast<unsigned char>(bytes[kSectorsPerCluster]);
  // This also refuses 0, by which the cluster count is divided below.
  if (!PowerOfTwo(g.sectors_per_cluster)) {
    return Lies(std::to_string(g.sectors_per_cluster) + " sectors per cluster");
  }
  g.reserved_sectors = Little16(bytes + kReservedSectors);
  if (g.reserved_sectors == 0) return Lies("no reserved sectors, not even its own");
  g.fat_count = static_cast<unsigned char>(bytes[kFatCount]);
  if (g.fat_count == 0) return Lies("no FAT");
  g.root_entries = Little16(bytes + kRootEntries);
  std::uint32_t total16 = Little16(bytes + kTotalSectors16);
  // The 16-bit count is 0 when the volume has too many sectors for it; the 32-bit field holds the
  // number then.
  g.total_sectors = total16 != 0 ? total16 : Little32(bytes + kTotalSectors32);
  std::uint32_t fat16_sectors = Little16(bytes + kSectorsPerFat16);
  // A zero here marks FAT32. The cluster count cannot decide it yet, because it depends on the
  // size of the FATs.
  bool fat32 = fat16_sectors == 0;
  g.sectors_per_fat = fat32 ? Little32(bytes + kSectorsPerFat32) : fat16_sectors;
  if (g.sectors_per_fat == 0) return Lies("FATs of no sectors");
  // Only a count larger than the volume is refused; spare bytes after the last counted sector are
  // accepted.
  if (std::uint64_t{g.total_sectors} * kSectorSize > volume_bytes) {
    return Lies("it counts " + std::to_string(g.total_sectors) + " sectors, but the volume holds " +
                std::to_string(volume_bytes / kSectorSize));
  }

  // Rounded up to whole sectors: 224 entries of 32 bytes are 7168 bytes, 14 sectors. With no fixed
  // root folder it is 0.
  std::uint32_t root_sectors = (g.root_entries * kEntryBytes + kSectorSize - 1) / kSectorSize;
  // Summed in 64 bits, as 255 FATs with a 32-bit size each would overflow 32.
  std::uint64_t fats_end = g.reserved_sectors + std::uint64_t{g.fat_count} * g.sectors_per_fat;
  std::uint64_t data_start = fats_end + root_sectors;
  // Past this check data_start is below a 32-bit count, so the casts lose nothing and the
  // subtraction for the cluster count cannot wrap.
  if (data_start >= g.total_sectors) {
    return Lies("its FATs and root folder take all of its " + std::to_string(g.total_sectors) +
                " sectors");
  }
  g.root_sector = static_cast<std::uint32_t>(fats_end);
  g.first_data_sector = static_cast<std::uint32_t>(data_start);
  // Sectors too few for a whole cluster are left out. A floppy with 2880 sectors, 1 reserved, two
  // FATs of 9 and 14 for the root folder has its data at sector 33 and 2847 one-sector clusters.
  g.cluster_count =
      static_cast<std::uint32_t>((g.total_sectors - data_start) / g.sectors_per_cluster);
  if (g.cluster_count == 0) return Lies("no room for a single cluster");

  if (fat32) {
    g.type = FatType::kFat32;
    if (g.root_entries != 0) return Lies("a FAT32 volume with a fixed root folder");
    if (Little16(bytes + kVersion) != 0) return Unsupported("a FAT32 volume of a later version");
    if (Little16(bytes + kExtendedFlags) & kMirroringOff) {
      return Unsupported("a FAT32 volume with only one of its FATs in use");
    }
    // Numbering starts at 2, so the last cluster is the count plus 1, and that number has to stay
    // within the limit.
    if (g.cluster_count > kFat32LastCluster - 1) {
      return Lies(std::to_string(g.cluster_count) + " clusters, more than FAT32 can number");
    }
    g.root_cluster = Little32(bytes + kRootCluster);
    // IsCluster relies on cluster_count, which is set by now.
    if (!g.IsCluster(g.root_cluster)) {
      return Lies("its root folder starts at cluster " + std::to_string(g.root_cluster) +
                  ", outside clusters 2 to " + std::to_string(g.LastCluster()));
    }
    std::uint32_t fsinfo = Little16(bytes + kFsInfoSector);
    // A sector number outside the reserved area counts as none instead of refusing the volume.
    g.fsinfo_sector = fsinfo != 0 && fsinfo < g.reserved_sectors ? fsinfo : 0;
  } else {
    if (g.cluster_count >= kFat16Limit) {
      return Lies(std::to_string(g.cluster_count) + " clusters behind a FAT16 boot sector");
    }
    // The cluster count alone decides: 4084 clusters are FAT12, 4085 are FAT16.
    g.type = g.cluster_count < kFat12Limit ? FatType::kFat12 : FatType::kFat16;
    if (g.root_entries == 0) return Lies("no root folder");
  }
  // The first two entries belong to no cluster, hence the 2: the floppy above needs 2849 entries
  // and its FAT holds 3072.
  if (FatEntries(g.type, g.sectors_per_fat) < std::uint64_t{g.cluster_count} + 2) {
    return Lies(std::string("FATs too small for its ") + std::to_string(g.cluster_count) +
                " clusters");
  }
  *geometry = g;
  return FatOk();
}

}  // namespace deadkeys
