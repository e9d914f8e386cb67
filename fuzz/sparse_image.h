// Disk images as the FAT fuzz target takes them: the image's size, then only its sectors that
// hold something, so that the seeds (and what the fuzzer makes of them) stay small however
// large the volume.
//
//   4 bytes   the image's size in 512-byte sectors (little-endian)
//   then runs of:
//   4 bytes   the run's first sector
//   2 bytes   its number of sectors, n
//   n x 512   their bytes (fewer where the input ends)
//
// Every other sector is zeros.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/memory_block_device.h"

namespace deadkeys {

constexpr std::uint64_t kSparseSector = 512;

inline std::uint32_t SparseNumber(std::string_view bytes, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[i]);
  return value;
}

inline void PutSparseNumber(std::string* out, std::uint32_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i, value >>= 8) out->push_back(static_cast<char>(value));
}

// The image's size in sectors, at most max_sectors, and its runs written into device (made
// of that size); runs that lie past the end are cut there.
inline void UnpackSparseImage(std::string_view input, std::uint32_t max_sectors,
                              std::unique_ptr<MemoryBlockDevice>* device) {
  std::uint32_t sectors = input.size() >= 4 ? SparseNumber(input, 4) : 1;
  if (sectors == 0) sectors = 1;
  if (sectors > max_sectors) sectors = max_sectors;
  std::uint64_t size = std::uint64_t{sectors} * kSparseSector;
  *device = std::make_unique<MemoryBlockDevice>(size);
  input.remove_prefix(std::min<std::size_t>(4, input.size()));
  while (input.size() >= 6) {
    std::uint64_t offset = std::uint64_t{SparseNumber(input, 4)} * kSparseSector;
    std::size_t length = static_cast<std::size_t>(SparseNumber(input.substr(4), 2) * kSparseSector);
    input.remove_prefix(6);
    std::string_view bytes = input.substr(0, length);
    input.remove_prefix(bytes.size());
    if (offset >= size) continue;
    (*device)->WriteAt(offset, bytes.substr(0, static_cast<std::size_t>(size - offset)));
  }
}

inline std::string PackSparseImage(std::string_view image) {
  std::string packed;
  std::uint64_t sectors = (image.size() + kSparseSector - 1) / kSparseSector;
  PutSparseNumber(&packed, static_cast<std::uint32_t>(sectors), 4);
  auto holds_something = [&](std::uint64_t sector) {
    std::string_view bytes = image.substr(sector * kSparseSector, kSparseSector);
    return bytes.find_first_not_of('\0') != std::string_view::npos;
  };
  for (std::uint64_t sector = 0; sector < sectors;) {
    if (!holds_something(sector)) {
      ++sector;
      continue;
    }
    std::uint64_t end = sector + 1;
    while (end < sectors && end - sector < 0xFFFF && holds_something(end)) ++end;
    PutSparseNumber(&packed, static_cast<std::uint32_t>(sector), 4);
    PutSparseNumber(&packed, static_cast<std::uint32_t>(end - sector), 2);
    packed.append(image.substr(sector * kSparseSector, (end - sector) * kSparseSector));
    sector = end;
  }
  return packed;
}

}  // namespace deadkeys
