// Fuzzes the FAT layer on any disk image (in the form of sparse_image.h): finding the volume,
// mounting it, walking to the layout files, listing their folders, reading them, creating one
// that is missing and replacing one. Each step succeeds or fails with an error number and a
// reason; none reads or writes outside the image, and a replace that succeeds reads back, on
// the volume mounted again, as the bytes it wrote.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "services/fat/fat_volume.h"
#include "services/text/error.h"
#include "sparse_image.h"
#include "support/memory_block_device.h"

using namespace deadkeys;

namespace {

// 64 MB: room for FAT32 with a few clusters per FAT sector, and for hostile sizes, while a
// walk over every cluster stays quick.
constexpr std::uint32_t kMaxSectors = 1 << 17;
const DosTimestamp kWhen = MakeDosTimestamp(2024, 5, 17, 10, 30, 0);

// Names the line of a broken invariant, so that a finding says which one it broke.
void Require(bool holds, int line = __builtin_LINE()) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken at line %d\n", line);
  std::abort();
}

// A step's outcome: a failure always has a number and a reason, a success neither.
bool Succeeded(const FatStatus& status) {
  Require(status.ok() == status.reason.empty());
  return status.ok();
}

void UseFile(FatVolume& volume, MemoryBlockDevice& device, const char* path) {
  FatFile file;
  FatStatus opened = volume.Open(path, FatAccess::kReadWrite, &file);
  if (!Succeeded(opened)) {
    if (opened.status == kFileNotFound && Succeeded(volume.CreateEmpty(path, kWhen, &file))) {
      Require(file.size == 0);
    }
    return;
  }
  std::string bytes;
  if (!Succeeded(volume.Read(file, 0, 1 << 16, &bytes))) return;
  Require(bytes.size() == std::min<std::size_t>(file.size, 1 << 16));
  std::string replacement = "new " + bytes.substr(0, 600);
  FatFile replaced;
  if (!Succeeded(volume.Replace(file, replacement, kWhen, &replaced))) return;
  Require(replaced.size == replacement.size());
  // What was written reads back on the volume as a new run would mount it.
  std::unique_ptr<FatVolume> again;
  Require(Succeeded(FatVolume::MountImage(device, "fuzz.img", &again)));
  FatFile reopened;
  Require(Succeeded(again->Open(path, FatAccess::kRead, &reopened)));
  std::string read_back;
  Require(Succeeded(again->Read(reopened, 0, 1 << 16, &read_back)));
  Require(read_back == replacement);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<MemoryBlockDevice> device;
  UnpackSparseImage(std::string_view(reinterpret_cast<const char*>(data), size), kMaxSectors,
                    &device);
  std::unique_ptr<FatVolume> volume;
  if (Succeeded(FatVolume::MountImage(*device, "fuzz.img", &volume))) {
    std::vector<std::string> names;
    for (const char* folder : {"\\", "\\WINDOWS", "\\WINDOWS\\SYSTEM"}) {
      Succeeded(volume->ListFolder(folder, &names));
    }
    UseFile(*volume, *device, "\\WINDOWS\\SYSTEM\\KBDSP.TXT");
    UseFile(*volume, *device, "\\windows\\system\\kbdsp.kbd");
  }
  Require(!device->WentPastTheEnd());
  return 0;
}
