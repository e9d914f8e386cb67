// An in-memory disk image for tests, fuzzers and the benchmark: sparse (what was never written
// reads as zeros), counting its calls, and able to fail one chosen write or flush, or to
// "crash": every write after a chosen number is lost while it is reported done.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "services/host/block_device.h"

namespace deadkeys {

class MemoryBlockDevice : public BlockDevice {
 public:
  // An image of these bytes; or of size bytes, zeros but for those put.
  explicit MemoryBlockDevice(std::string_view bytes);
  explicit MemoryBlockDevice(std::uint64_t size) : size_(size) {}

  std::uint64_t Size() const override { return size_; }
  HostStatus ReadAt(std::uint64_t offset, std::span<char> bytes) override;
  HostStatus WriteAt(std::uint64_t offset, std::string_view bytes) override;
  HostStatus Flush() override;

  // Faults, counted from the next call on (1 is the next one); 0 turns them off.
  void FailWrite(int number, HostStatus status = 72);
  void FailFlush(int number, HostStatus status = 72);
  // The first count writes from now on are kept, every later one is lost.
  void CrashAfterWrites(int count);

  // Whether any read or write reached past the image's end (and was refused).
  bool WentPastTheEnd() const { return past_the_end_; }
  int Reads() const { return reads_; }
  int Writes() const { return writes_; }
  int Flushes() const { return flushes_; }
  // The 512-byte sectors read and written since the last ForgetTouched, by number.
  const std::set<std::uint64_t>& SectorsRead() const { return sectors_read_; }
  const std::set<std::uint64_t>& SectorsWritten() const { return sectors_written_; }
  void ForgetTouched();

  // The whole image.
  std::string Bytes() const;

 private:
  static constexpr std::uint64_t kPage = 4096;
  void Put(std::uint64_t offset, std::string_view bytes);
  static void Note(std::set<std::uint64_t>* sectors, std::uint64_t offset, std::size_t length);

  std::uint64_t size_ = 0;
  std::map<std::uint64_t, std::string> pages_;  // by page number; absent pages are zeros
  int reads_ = 0;
  int writes_ = 0;
  int flushes_ = 0;
  int fail_write_ = 0;
  int fail_flush_ = 0;
  HostStatus write_failure_ = 0;
  HostStatus flush_failure_ = 0;
  int writes_until_crash_ = -1;  // -1: no crash coming
  bool past_the_end_ = false;
  std::set<std::uint64_t> sectors_read_;
  std::set<std::uint64_t> sectors_written_;
};

// A device that passes every call on to another that the test keeps, so that the test can look
// at it (or arm its faults) while a drive owns this one.
class SharedBlockDevice : public BlockDevice {
 public:
  explicit SharedBlockDevice(BlockDevice& shared) : shared_(shared) {}
  std::uint64_t Size() const override { return shared_.Size(); }
  HostStatus ReadAt(std::uint64_t offset, std::span<char> bytes) override {
    return shared_.ReadAt(offset, bytes);
  }
  HostStatus WriteAt(std::uint64_t offset, std::string_view bytes) override {
    return shared_.WriteAt(offset, bytes);
  }
  HostStatus Flush() override { return shared_.Flush(); }

 private:
  BlockDevice& shared_;
};

}  // namespace deadkeys
