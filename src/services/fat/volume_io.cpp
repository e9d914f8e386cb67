/*
 * Turns offsets within the volume into offsets on the device. Read and Write go to the device only
 * after Inside has accepted the whole range, and a host failure comes back with its own status and
 * a reason.
 */
#include "services/fat/volume_io.h"

#include <string>

#include "services/text/error.h"

namespace deadkeys {

namespace {

std::string Place(std::uint64_t offset) {
  return "at byte " + std::to_string(offset) + " of the volume";
}

}  // namespace

FatStatus VolumeIo::Inside(std::uint64_t offset, std::size_t length, const char* action) const {
  // Subtracts instead of adding, as offset + length could wrap round and pass. With a size of
  // 1000, 20 bytes at 990 fail because only 10 are left; zero bytes at 1000 are allowed.
  if (offset <= size_ && length <= size_ - offset) return FatOk();
  return FatFailure(kMediaError, std::string(action) + " " + std::to_string(length) + " bytes " +
                                     Place(offset) + " would pass its end");
}

FatStatus VolumeIo::Read(std::uint64_t offset, std::span<char> bytes) {
  if (FatStatus inside = Inside(offset, bytes.size(), "reading"); !inside.ok()) return inside;
  HostStatus status = device_.ReadAt(offset_ + offset, bytes);
  if (status == kHostOk) return FatOk();
  return FatFailure(status, "the image could not be read " + Place(offset));
}

FatStatus VolumeIo::Write(std::uint64_t offset, std::string_view bytes) {
  if (FatStatus inside = Inside(offset, bytes.size(), "writing"); !inside.ok()) return inside;
  HostStatus status = device_.WriteAt(offset_ + offset, bytes);
  if (status == kHostOk) return FatOk();
  return FatFailure(status, "the image could not be written " + Place(offset));
}

FatStatus VolumeIo::Flush() {
  HostStatus status = device_.Flush();
  if (status == kHostOk) return FatOk();
  return FatFailure(status, "the image could not be flushed to its medium");
}

}  // namespace deadkeys
