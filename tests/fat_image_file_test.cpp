// The whole way from an image file to a replaced file through the host's block device: run
// by the wine test on an image that mkfs.fat made, which then judges the image; skipped when
// no image is named.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "services/fat/fat_volume.h"
#include "services/host/block_device.h"
#include "services/text/error.h"

namespace deadkeys {
namespace {

TEST(FatImageFileTest, ReplacesTheLayoutOfTheNamedImage) {
  const char* path = std::getenv("DEADKEYS_FAT_IMAGE");
  if (path == nullptr) GTEST_SKIP() << "DEADKEYS_FAT_IMAGE names no image";
  BlockDeviceOpening opening = OpenImageFile(path, true);
  ASSERT_EQ(opening.status, kHostOk);
  EXPECT_TRUE(OpenImageFile(path, false).in_use);
  std::unique_ptr<FatVolume> volume;
  FatStatus status = FatVolume::MountImage(*opening.device, path, &volume);
  ASSERT_TRUE(status.ok()) << status.reason;
  FatFile file;
  status = volume->Open("\\windows\\system\\kbdsp.kbd", FatAccess::kReadWrite, &file);
  ASSERT_TRUE(status.ok()) << status.reason;
  std::string old;
  ASSERT_TRUE(volume->Read(file, 0, 1 << 16, &old).ok());
  FatFile replaced;
  status = volume->Replace(file, old + " rewritten", MakeDosTimestamp(2024, 5, 17, 10, 30, 0),
                           &replaced);
  ASSERT_TRUE(status.ok()) << status.reason;
  FatFile created;
  status = volume->CreateEmpty("\\windows\\system\\kbdpo.kbd",
                               MakeDosTimestamp(2024, 5, 17, 10, 30, 0), &created);
  ASSERT_TRUE(status.ok()) << status.reason;
}

}  // namespace
}  // namespace deadkeys
