// The file allocation table: the cluster chains, read through a cache of the first FAT's
// sectors; the sectors changed are written back into every copy at once.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "services/fat/boot_sector.h"
#include "services/fat/fat_status.h"
#include "services/fat/volume_io.h"

namespace deadkeys {

// "1 cluster", "3 clusters": for the reasons.
std::string ClusterCount(std::size_t count);

class FatTable {
 public:
  FatTable(VolumeIo& io, const FatGeometry& geometry) : io_(io), geometry_(geometry) {}

  // The entry of a cluster (2 to the last): 0 when free, the next cluster, or a mark.
  FatStatus Get(std::uint32_t cluster, std::uint32_t* value);
  FatStatus Set(std::uint32_t cluster, std::uint32_t value);
  std::uint32_t EndMark() const;

  // The clusters of the chain that starts at first, up to its end mark. A chain that leaves
  // the clusters, meets a free or bad one, or holds more than max_clusters (a loop, or more
  // than its owner can have) is refused with 72, with a reason that names its owner ("file
  // \KBDSP.KBD") and says what the chain does; why_max says what max_clusters stands for
  // ("all that its 900 bytes need").
  FatStatus FollowChain(std::uint32_t first, std::uint32_t max_clusters, std::string_view owner,
                        std::string_view why_max, std::vector<std::uint32_t>* chain);
  // count free clusters, looked for from start on and round to it; 61 when there are fewer.
  FatStatus FindFree(std::uint32_t count, std::uint32_t start, std::vector<std::uint32_t>* found);
  // Links the clusters, in their order, into one chain closed by the end mark.
  FatStatus Link(const std::vector<std::uint32_t>& clusters);

  // Writes each changed sector into every FAT copy, then flushes.
  FatStatus WriteBack();
  // Forgets every sector read or changed, after a write that may not have reached the image.
  void Forget();

 private:
  using Sector = std::array<char, kSectorSize>;
  // The byte of the first FAT at offset, read in with its sector when needed.
  FatStatus Byte(std::uint32_t offset, char** byte);
  std::uint32_t EntryOffset(std::uint32_t cluster) const;
  std::uint32_t EntryBytes() const;

  VolumeIo& io_;
  FatGeometry geometry_;
  std::map<std::uint32_t, Sector> sectors_;  // by sector number inside the FAT
  std::set<std::uint32_t> changed_;
};

}  // namespace deadkeys
