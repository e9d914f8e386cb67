// A disk image as the FAT layer needs it: bytes read and written at offsets, and a flush that
// returns once what was written is stored. Each host opens image files its own way (with a lock
// that keeps an emulator out while the image is changed); the tests have an in-memory one.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "services/host/host_files.h"

namespace deadkeys {

class BlockDevice {
 public:
  virtual ~BlockDevice() = default;
  // The image's size in bytes, as it was when it was opened: nothing here ever changes it.
  virtual std::uint64_t Size() const = 0;
  // Exactly bytes.size() bytes from offset, looping over short reads; 72 when the image ends
  // first.
  virtual HostStatus ReadAt(std::uint64_t offset, std::span<char> bytes) = 0;
  // All the bytes at offset, looping over short writes.
  virtual HostStatus WriteAt(std::uint64_t offset, std::string_view bytes) = 0;
  // Returns once every write so far is on the medium.
  virtual HostStatus Flush() = 0;
};

struct BlockDeviceOpening {
  HostStatus status = kHostOk;
  // Another program holds the image (an emulator that runs the machine, most likely).
  bool in_use = false;
  std::unique_ptr<BlockDevice> device;
};

// Opens an existing image file and locks it whole before anything is read: exclusively when
// writable; when not, so that no other program can write it meanwhile, refusing one that
// writes it already (and, on POSIX, any that holds a lock on it: an emulator's locks are
// shared ones). An image held so is refused with 75 and in_use; a folder or anything else
// that is no regular file with 75 alone.
BlockDeviceOpening OpenImageFile(const std::string& path, bool writable);

}  // namespace deadkeys
