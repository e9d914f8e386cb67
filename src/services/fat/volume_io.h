// The volume's part of the image: every read and write of the FAT layer goes through here and
// is held inside the volume, so that no structure on it, however it lies, can reach past it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "services/fat/fat_status.h"
#include "services/host/block_device.h"

namespace deadkeys {

class VolumeIo {
 public:
  // The volume is size bytes of the device from offset, which the caller has found inside it.
  VolumeIo(BlockDevice& device, std::uint64_t offset, std::uint64_t size)
      : device_(device), offset_(offset), size_(size) {}

  std::uint64_t Size() const { return size_; }
  // Offsets count from the volume's start.
  FatStatus Read(std::uint64_t offset, std::span<char> bytes);
  FatStatus Write(std::uint64_t offset, std::string_view bytes);
  FatStatus Flush();

 private:
  FatStatus Inside(std::uint64_t offset, std::size_t length, const char* action) const;

  BlockDevice& device_;
  std::uint64_t offset_;
  std::uint64_t size_;
};

}  // namespace deadkeys
