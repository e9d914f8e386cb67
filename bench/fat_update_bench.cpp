// Measures a replace of the layout file inside a FAT32 image file, from opening the image to
// the last flush, on a small image and on a sparse 2 GB one: the update touches the same few
// sectors whatever the image's size, so both cost the same. The counters give the device calls
// and bytes of one update.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "services/fat/fat_volume.h"
#include "services/host/block_device.h"
#include "support/fat_tools.h"
#include "support/temp_drive.h"

namespace deadkeys {
namespace {

constexpr const char* kLayout = "\\WINDOWS\\SYSTEM\\KBDSP.KBD";

// Counts what passes to the device below.
class CountingDevice : public BlockDevice {
 public:
  explicit CountingDevice(BlockDevice& inner) : inner_(inner) {}
  std::uint64_t Size() const override { return inner_.Size(); }
  HostStatus ReadAt(std::uint64_t offset, std::span<char> bytes) override {
    ++counts.reads;
    counts.bytes_read += static_cast<double>(bytes.size());
    return inner_.ReadAt(offset, bytes);
  }
  HostStatus WriteAt(std::uint64_t offset, std::string_view bytes) override {
    ++counts.writes;
    counts.bytes_written += static_cast<double>(bytes.size());
    return inner_.WriteAt(offset, bytes);
  }
  HostStatus Flush() override {
    ++counts.flushes;
    return inner_.Flush();
  }

  struct Counts {
    double reads = 0, writes = 0, flushes = 0, bytes_read = 0, bytes_written = 0;
  };
  Counts counts;

 private:
  BlockDevice& inner_;
};

// The images, made once: FAT32 with 512-byte clusters, the layout file in its place.
const std::string* ImageOf(std::int64_t megabytes, std::string* why_not) {
  static TempDrive drive;
  static std::map<std::int64_t, std::string> made;
  if (auto known = made.find(megabytes); known != made.end()) return &known->second;
  std::string missing = MissingTools({"mkfs.fat", "mcopy", "mmd"});
  if (!missing.empty()) {
    *why_not = "needs dosfstools and mtools; missing: " + missing;
    return nullptr;
  }
  std::string path = (drive.root() / ("c" + std::to_string(megabytes) + ".img")).string();
  ToolImage image(path);
  image.Format("-F 32 -s 1", static_cast<std::uint64_t>(megabytes) * 1024);
  image.MakeFolder("WINDOWS");
  image.MakeFolder("WINDOWS/SYSTEM");
  image.Put("WINDOWS/SYSTEM/KBDSP.KBD", std::string(32767, 'a'));
  // What mkfs.fat left to be written goes to the disk now, not in the first update's flush.
  if (BlockDeviceOpening opening = OpenImageFile(path, true); opening.device != nullptr) {
    opening.device->Flush();
  }
  return &made.emplace(megabytes, path).first->second;
}

void BM_FatImageUpdate(benchmark::State& state) {
  std::string why_not;
  const std::string* path = ImageOf(state.range(0), &why_not);
  if (path == nullptr) {
    state.SkipWithError(why_not.c_str());
    return;
  }
  const std::string contents[2] = {std::string(32767, 'b'), std::string(32767, 'c')};
  int turn = 0;
  CountingDevice::Counts counted;
  for (auto _ : state) {
    BlockDeviceOpening opening = OpenImageFile(*path, true);
    if (opening.device == nullptr) {
      state.SkipWithError("the image cannot be opened");
      return;
    }
    CountingDevice device(*opening.device);
    std::unique_ptr<FatVolume> volume;
    FatFile file;
    FatFile replaced;
    std::string old;
    turn ^= 1;
    if (!FatVolume::MountImage(device, *path, &volume).ok() ||
        !volume->Open(kLayout, FatAccess::kReadWrite, &file).ok() ||
        !volume->Read(file, 0, 32767, &old).ok() ||
        !volume->Replace(file, contents[turn], MakeDosTimestamp(2024, 5, 17, 10, 30, 0), &replaced)
             .ok()) {
      state.SkipWithError("the update failed");
      return;
    }
    counted = device.counts;  // every update makes the same calls
  }
  state.counters["reads"] = counted.reads;
  state.counters["writes"] = counted.writes;
  state.counters["flushes"] = counted.flushes;
  state.counters["bytes_read"] = counted.bytes_read;
  state.counters["bytes_written"] = counted.bytes_written;
}
BENCHMARK(BM_FatImageUpdate)->ArgName("MB")->Arg(64)->Arg(2048)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace deadkeys
