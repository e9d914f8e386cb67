// The boot sector of a FAT volume and the geometry it gives: where the FATs, the root folder
// and the clusters lie, and which of the three FAT types the volume is.
#pragma once

#include <cstdint>
#include <span>

#include "services/fat/fat_status.h"

namespace deadkeys {

// The only sector size the layer reads: the one DOS and its emulators use.
constexpr std::uint32_t kSectorSize = 512;

enum class FatType { kFat12, kFat16, kFat32 };

const char* FatTypeName(FatType type);

struct FatGeometry {
  FatType type = FatType::kFat12;
  std::uint32_t total_sectors = 0;
  std::uint32_t sectors_per_cluster = 0;
  std::uint32_t reserved_sectors = 0;  // the FATs start here
  std::uint32_t fat_count = 0;
  std::uint32_t sectors_per_fat = 0;
  std::uint32_t root_sector = 0;    // FAT12 and FAT16: the fixed root folder's first sector
  std::uint32_t root_entries = 0;   // and how many entries it holds
  std::uint32_t root_cluster = 0;   // FAT32: the root folder's first cluster
  std::uint32_t fsinfo_sector = 0;  // FAT32: its FSInfo sector, 0 when it names none
  std::uint32_t first_data_sector = 0;
  std::uint32_t cluster_count = 0;  // clusters are numbered 2 to cluster_count + 1

  std::uint32_t ClusterBytes() const { return sectors_per_cluster * kSectorSize; }
  std::uint32_t LastCluster() const { return cluster_count + 1; }
  bool IsCluster(std::uint32_t cluster) const { return cluster >= 2 && cluster <= LastCluster(); }
  // Byte offsets from the volume's start.
  std::uint64_t ClusterOffset(std::uint32_t cluster) const {
    return (first_data_sector + std::uint64_t{cluster - 2} * sectors_per_cluster) * kSectorSize;
  }
  std::uint64_t FatOffset(std::uint32_t copy) const {
    return (reserved_sectors + std::uint64_t{copy} * sectors_per_fat) * kSectorSize;
  }
};

// Whether a first sector has the shape of a FAT boot sector (a jump, then a sector size), as
// opposed to a partition table.
bool LooksLikeBootSector(std::span<const char, kSectorSize> sector);

// The geometry of the volume whose boot sector this is, checked against itself and against
// the volume's size in bytes: a boot sector that cannot be true is refused with 72.
FatStatus ParseBootSector(std::span<const char, kSectorSize> sector, std::uint64_t volume_bytes,
                          FatGeometry* geometry);

}  // namespace deadkeys
