/*
 * Stores the image as pages in a map, each made when it is first written, so a large empty image
 * costs little memory. Every call is counted before anything can refuse it. A write then meets the
 * armed failure, the bounds check, the sector log and the crash, in that order, before its bytes
 * are stored.
 */
#include "support/memory_block_device.h"

#include <algorithm>

namespace deadkeys {

namespace {

constexpr HostStatus kPastTheEnd = 72;

}  // namespace

MemoryBlockDevice::MemoryBlockDevice(std::string_view bytes) : size_(bytes.size()) {
  Put(0, bytes);
}

// Checks no bounds; WriteAt has done so. Ten bytes at offset 4090 go as 6 into page 0 and 4 into
// page 1. A new page is filled with zeros to its full length at once, so ReadAt and Bytes can copy
// from a stored page without looking at its size.
void MemoryBlockDevice::Put(std::uint64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    std::uint64_t page = offset / kPage;
    std::size_t inside = static_cast<std::size_t>(offset % kPage);
    std::size_t length = std::min<std::size_t>(bytes.size(), kPage - inside);
    std::string& stored = pages_[page];
    if (stored.empty()) stored.assign(kPage, '\0');
    std::copy_n(bytes.data(), length, stored.begin() + static_cast<std::ptrdiff_t>(inside));
    bytes.remove_prefix(length);
    offset += length;
  }
}

void MemoryBlockDevice::Note(std::set<std::uint64_t>* sectors, std::uint64_t offset,
                             std::size_t length) {
  // A length of 0 must stop the loop, since offset + length - 1 would wrap round at offset 0. Four
  // bytes from 510 touch sectors 0 and 1.
  for (std::uint64_t sector = offset / 512; length != 0 && sector <= (offset + length - 1) / 512;
       ++sector) {
    sectors->insert(sector);
  }
}

HostStatus MemoryBlockDevice::ReadAt(std::uint64_t offset, std::span<char> bytes) {
  ++reads_;
  // Subtracting from size_, not adding to offset, keeps a huge offset from wrapping round into
  // range.
  if (offset > size_ || bytes.size() > size_ - offset) {
    past_the_end_ = true;
    return kPastTheEnd;
  }
  Note(&sectors_read_, offset, bytes.size());
  while (!bytes.empty()) {
    std::uint64_t page = offset / kPage;
    std::size_t inside = static_cast<std::size_t>(offset % kPage);
    std::size_t length = std::min<std::size_t>(bytes.size(), kPage - inside);
    auto stored = pages_.find(page);
    if (stored == pages_.end()) {
      std::fill_n(bytes.data(), length, '\0');
    } else {
      std::copy_n(stored->second.data() + inside, length, bytes.data());
    }
    bytes = bytes.subspan(length);
    offset += length;
  }
  return 0;
}

HostStatus MemoryBlockDevice::WriteAt(std::uint64_t offset, std::string_view bytes) {
  ++writes_;
  // The countdown reaches 0 at the chosen write, which stores nothing and notes no sector, and
  // stays there, so later writes go through.
  if (fail_write_ != 0 && --fail_write_ == 0) return write_failure_;
  if (offset > size_ || bytes.size() > size_ - offset) {
    past_the_end_ = true;
    return kPastTheEnd;
  }
  Note(&sectors_written_, offset, bytes.size());
  // A lost write is already counted and noted, so SectorsWritten lists it though Bytes does not
  // show it.
  if (writes_until_crash_ == 0) return 0;  // lost, as in a crash
  if (writes_until_crash_ > 0) --writes_until_crash_;
  Put(offset, bytes);
  return 0;
}

HostStatus MemoryBlockDevice::Flush() {
  ++flushes_;
  if (fail_flush_ != 0 && --fail_flush_ == 0) return flush_failure_;
  return 0;
}

void MemoryBlockDevice::FailWrite(int number, HostStatus status) {
  fail_write_ = number;
  write_failure_ = status;
}

void MemoryBlockDevice::FailFlush(int number, HostStatus status) {
  fail_flush_ = number;
  flush_failure_ = status;
}

void MemoryBlockDevice::CrashAfterWrites(int count) { writes_until_crash_ = count; }

void MemoryBlockDevice::ForgetTouched() {
  sectors_read_.clear();
  sectors_written_.clear();
}

std::string MemoryBlockDevice::Bytes() const {
  std::string bytes(static_cast<std::size_t>(size_), '\0');
  for (const auto& [page, stored] : pages_) {
    std::uint64_t offset = page * kPage;
    if (offset >= size_) continue;
    // The last page is cut at the image's end: of 5000 bytes, page 1 gives 904.
    std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(kPage, size_ - offset));
    std::copy_n(stored.data(), length, bytes.begin() + static_cast<std::ptrdiff_t>(offset));
  }
  return bytes;
}

}  // namespace deadkeys
