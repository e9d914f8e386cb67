/*
 * Reads and changes cluster chains through an in-memory cache of the first FAT's sectors. Get and
 * Set both reach an entry's bytes through Byte, which loads a sector the first time it is touched;
 * Set alters the cache and notes the sector in changed_. FollowChain and FindFree are built on Get
 * and Link on Set, so they work on changes that are not on the volume yet. Those changes get there
 * with WriteBack, which has to follow Set or Link; Forget drops them together with the cache.
 */
#include "services/fat/fat_table.h"

#include <algorithm>

#include "services/text/error.h"

namespace deadkeys {

namespace {

// A FAT32 entry's value is its low 28 bits; all of them set is also the highest end mark.
constexpr std::uint32_t kFat32Mask = 0x0FFFFFFF;

std::string Cluster(std::uint32_t cluster) { return "cluster " + std::to_string(cluster); }

}  // namespace

std::string ClusterCount(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " cluster" : " clusters");
}

// FAT12 takes two bytes as well: its 12 bits lie across a pair, and Get and Set cut them out.
std::uint32_t FatTable::EntryBytes() const { return geometry_.type == FatType::kFat32 ? 4 : 2; }

std::uint32_t FatTable::EntryOffset(std::uint32_t cluster) const {
  switch (geometry_.type) {
    case FatType::kFat12:
      // One and a half bytes an entry: cluster 2 starts at byte 3, cluster 3 at byte 4, whose
      // lower half still belongs to cluster 2.
      return cluster + cluster / 2;
    case FatType::kFat16:
      return cluster * 2;
    case FatType::kFat32:
      return cluster * 4;
  }
  return 0;
}

std::uint32_t FatTable::EndMark() const {
  switch (geometry_.type) {
    case FatType::kFat12:
      return 0xFFF;
    case FatType::kFat16:
      return 0xFFFF;
    case FatType::kFat32:
      return kFat32Mask;
  }
  return 0;
}

// The pointer stays good while other sectors are loaded, because a std::map does not move its
// elements; Set relies on this when an entry crosses into a second sector. Forget ends its life.
FatStatus FatTable::Byte(std::uint32_t offset, char** byte) {
  std::uint32_t number = offset / kSectorSize;
  auto sector = sectors_.find(number);
  if (sector == sectors_.end()) {
    Sector bytes;
    FatStatus read = io_.Read(geometry_.FatOffset(0) + std::uint64_t{number} * kSectorSize, bytes);
    if (!read.ok()) return read;
    sector = sectors_.emplace(number, bytes).first;
  }
  *byte = sector->second.data() + offset % kSectorSize;
  return FatOk();
}

FatStatus FatTable::Get(std::uint32_t cluster, std::uint32_t* value) {
  std::uint32_t offset = EntryOffset(cluster);
  std::uint32_t raw = 0;
  // Lowest byte first, each through its own Byte call, since a FAT12 entry can cross sectors: with
  // 512-byte sectors, cluster 341 starts at offset 511 and ends in the next one.
  for (std::uint32_t i = 0; i < EntryBytes(); ++i) {
    char* byte = nullptr;
    if (FatStatus read = Byte(offset + i, &byte); !read.ok()) return read;
    raw |= std::uint32_t{static_cast<unsigned char>(*byte)} << (8 * i);
  }
  switch (geometry_.type) {
    // An odd cluster owns the upper 12 bits, an even one the lower: raw 0x5FF8 gives 0x5FF or
    // 0xFF8.
    case FatType::kFat12:
      *value = cluster % 2 != 0 ? raw >> 4 : raw & 0xFFF;
      break;
    case FatType::kFat16:
      *value = raw;
      break;
    case FatType::kFat32:
      *value = raw & kFat32Mask;
      break;
  }
  return FatOk();
}

FatStatus FatTable::Set(std::uint32_t cluster, std::uint32_t value) {
  std::uint32_t offset = EntryOffset(cluster);
  char* bytes[4] = {};
  std::uint32_t raw = 0;
  // Every byte is fetched before the first is changed, so a failed read leaves no half-written
  // entry in the cache.
  for (std::uint32_t i = 0; i < EntryBytes(); ++i) {
    if (FatStatus read = Byte(offset + i, &bytes[i]); !read.ok()) return read;
    raw |= std::uint32_t{static_cast<unsigned char>(*bytes[i])} << (8 * i);
  }
  switch (geometry_.type) {
    case FatType::kFat12:  // two entries share the middle byte of three
      // With raw 0xABCD and value 0x123, an odd cluster gives 0x123D and an even one 0xA123: the
      // neighbour keeps its four bits.
      raw = cluster % 2 != 0 ? (raw & 0x000F) | (value << 4) : (raw & 0xF000) | (value & 0xFFF);
      break;
    case FatType::kFat16:
      raw = value;
      break;
    case FatType::kFat32:  // the top four bits are reserved and kept
      raw = (raw & ~kFat32Mask) | (value & kFat32Mask);
      break;
  }
  for (std::uint32_t i = 0; i < EntryBytes(); ++i) {
    *bytes[i] = static_cast<char>(raw >> (8 * i) & 0xFF);
    changed_.insert((offset + i) / kSectorSize);
  }
  return FatOk();
}

FatStatus FatTable::FollowChain(std::uint32_t first, std::uint32_t max_clusters,
                                std::string_view owner, std::string_view why_max,
                                std::vector<std::uint32_t>* chain) {
  chain->clear();
  std::uint32_t range_end = geometry_.LastCluster();
  auto broken = [owner](const std::string& what) {
    return FatFailure(kMediaError, "the cluster chain of " + std::string(owner) + " " + what);
  };
  if (!geometry_.IsCluster(first)) {
    return broken("starts at " + Cluster(first) + ", outside clusters 2 to " +
                  std::to_string(range_end));
  }
  std::uint32_t cluster = first;
  while (true) {
    // The limit is what ends a circular chain, so a loop may have been followed round several
    // times before it is noticed here. With 5 -> 6 -> 5 and a limit of 2, the third step finds
    // cluster 5 in the chain already.
    if (chain->size() == max_clusters) {
      if (std::find(chain->begin(), chain->end(), cluster) != chain->end()) {
        return broken("loops back to " + Cluster(cluster));
      }
      return broken("holds more than " + ClusterCount(max_clusters) + ", " + std::string(why_max));
    }
    chain->push_back(cluster);
    std::uint32_t next = 0;
    if (FatStatus read = Get(cluster, &next); !read.ok()) return read;
    if (next >= EndMark() - 7) return FatOk();  // an end mark (any of the eight)
    // The bad mark lies right below the end marks: 0xFFF7 under 0xFFF8 to 0xFFFF on FAT16.
    if (next == EndMark() - 8) {
      return broken("reaches " + Cluster(cluster) + ", which the FAT marks bad");
    }
    if (next == 0) return broken("reaches " + Cluster(cluster) + ", which the FAT marks free");
    if (!geometry_.IsCluster(next)) {
      return broken("goes from " + Cluster(cluster) + " to " + std::to_string(next) +
                    ", outside clusters 2 to " + std::to_string(range_end));
    }
    cluster = next;
  }
}

// Nothing is reserved: until the clusters found are linked, another search can give the same ones.
// A count of 0 succeeds with an empty list.
FatStatus FatTable::FindFree(std::uint32_t count, std::uint32_t start,
                             std::vector<std::uint32_t>* found) {
  found->clear();
  if (!geometry_.IsCluster(start)) start = 2;
  for (std::uint32_t i = 0; i < geometry_.cluster_count && found->size() < count; ++i) {
    // Wraps past the last cluster: with 10 clusters (2 to 11) and start 9, the order is 9, 10, 11,
    // 2, 3 and so on.
    std::uint32_t cluster = 2 + (start - 2 + i) % geometry_.cluster_count;
    std::uint32_t value = 0;
    if (FatStatus read = Get(cluster, &value); !read.ok()) return read;
    if (value == 0) found->push_back(cluster);
  }
  if (found->size() == count) return FatOk();
  return FatFailure(kDiskFull, "the volume is full: " + ClusterCount(count) +
                                   " are needed and only " + std::to_string(found->size()) +
                                   " are free");
}

// Clusters 5, 9, 7 become 5 -> 9, 9 -> 7 and 7 -> end mark, in the cache alone.
FatStatus FatTable::Link(const std::vector<std::uint32_t>& clusters) {
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    std::uint32_t next = i + 1 < clusters.size() ? clusters[i + 1] : EndMark();
    if (FatStatus set = Set(clusters[i], next); !set.ok()) return set;
  }
  return FatOk();
}

FatStatus FatTable::WriteBack() {
  for (std::uint32_t copy = 0; copy < geometry_.fat_count; ++copy) {
    // Neighbouring sectors go in one write.
    for (auto run = changed_.begin(); run != changed_.end();) {
      std::uint32_t first = *run;
      std::string bytes;
      std::uint32_t number = first;
      // The set is in ascending order, so sectors 3, 4, 5 and 9 go out as two writes, 3 to 5 and
      // then 9.
      for (; run != changed_.end() && *run == number; ++run, ++number) {
        const Sector& sector = sectors_.at(number);
        bytes.append(sector.data(), sector.size());
      }
      std::uint64_t offset = geometry_.FatOffset(copy) + std::uint64_t{first} * kSectorSize;
      if (FatStatus written = io_.Write(offset, bytes); !written.ok()) return written;
    }
  }
  if (FatStatus flushed = io_.Flush(); !flushed.ok()) return flushed;
  // Cleared only after the flush, so that after a failure the next WriteBack writes all of them
  // again.
  changed_.clear();
  return FatOk();
}

// Both are cleared together: a number left in changed_ without its cached sector would make
// WriteBack's at() throw.
void FatTable::Forget() {
  sectors_.clear();
  changed_.clear();
}

}  // namespace deadkeys
