// The block devices' one contract, held by the host's image files and by the tests' in-memory
// image alike; and the host's lock, which keeps a second opener (an emulator) out.
#include "services/host/block_device.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "services/text/error.h"
#include "support/fat_tools.h"
#include "support/memory_block_device.h"
#include "support/temp_drive.h"

namespace deadkeys {
namespace {

// 2052 bytes: the letters change at offset 1024, so a read across it shows an offset that is wrong
// by one, and the four bytes of "tail" start at 2048 and leave the size no multiple of 512.
const std::string kImage = std::string(1024, 'a') + std::string(1024, 'b') + "tail";

struct MemoryImage {
  std::unique_ptr<BlockDevice> Open() { return std::make_unique<MemoryBlockDevice>(kImage); }
  std::string Stored(BlockDevice& device) {
    // The cast holds because the tests pass in the device that Open() made.
    return static_cast<MemoryBlockDevice&>(device).Bytes();
  }
};

struct HostImage {
  std::unique_ptr<BlockDevice> Open() {
    // Writes the file afresh, so each test starts from kImage whatever an earlier one wrote.
    WriteHostFile(path, kImage);
    BlockDeviceOpening opening = OpenImageFile(path.string(), true);
    EXPECT_EQ(opening.status, kHostOk);
    return std::move(opening.device);
  }
  // Reads the file by its path, past the device, so the comparison covers what reached the file.
  std::string Stored(BlockDevice&) { return ReadHostFile(path); }

  TempDrive drive;
  // Initialised from drive, so it must stay declared after it.
  std::filesystem::path path = drive.root() / "c.img";
};

template <typename Image>
class BlockDeviceContractTest : public testing::Test {
 protected:
  Image image_;
};

using Images = testing::Types<MemoryImage, HostImage>;
TYPED_TEST_SUITE(BlockDeviceContractTest, Images);

TYPED_TEST(BlockDeviceContractTest, ReadsAndWritesInPlaceAndNeverChangesTheSize) {
  std::unique_ptr<BlockDevice> device = this->image_.Open();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->Size(), kImage.size());
  // The string's size is the number of bytes asked for: six from offset 1021 are 1021 to 1023
  // ("aaa") and 1024 to 1026 ("bbb").
  std::string read(6, '\0');
  ASSERT_EQ(device->ReadAt(1021, read), kHostOk);
  EXPECT_EQ(read, "aaabbb");
  ASSERT_EQ(device->WriteAt(1022, "XY"), kHostOk);
  // Offset 2048, so the write ends exactly at the last byte, the furthest one that still fits.
  ASSERT_EQ(device->WriteAt(kImage.size() - 4, "TAIL"), kHostOk);
  ASSERT_EQ(device->Flush(), kHostOk);
  ASSERT_EQ(device->ReadAt(1021, read), kHostOk);
  EXPECT_EQ(read, "aXYbbb");
  std::string expected = kImage;
  expected.replace(1022, 2, "XY").replace(kImage.size() - 4, 4, "TAIL");
  EXPECT_EQ(this->image_.Stored(*device), expected);
  EXPECT_EQ(device->Size(), kImage.size());
}

TYPED_TEST(BlockDeviceContractTest, AReadPastTheEndIsAMediaError) {
  std::unique_ptr<BlockDevice> device = this->image_.Open();
  ASSERT_NE(device, nullptr);
  std::string read(8, '\0');
  // Eight bytes from 2048 would need 2056 of the 2052 there are: a read that is only partly inside
  // fails too. The next one starts wholly outside, at 2152.
  EXPECT_EQ(device->ReadAt(kImage.size() - 4, read), kMediaError);
  EXPECT_EQ(device->ReadAt(kImage.size() + 100, read), kMediaError);
}

class ImageFileTest : public testing::Test {
 protected:
  void SetUp() override { WriteHostFile(path_, kImage); }

  TempDrive drive_;
  std::filesystem::path path_ = drive_.root() / "c.img";
};

TEST_F(ImageFileTest, WhatIsNoImageFileIsRefused) {
  BlockDeviceOpening missing = OpenImageFile((drive_.root() / "nada.img").string(), true);
  EXPECT_EQ(missing.status, kFileNotFound);
  EXPECT_FALSE(missing.in_use);
  BlockDeviceOpening folder = OpenImageFile(drive_.root().string(), false);
  EXPECT_EQ(folder.status, kAccessDenied);
  EXPECT_EQ(folder.device, nullptr);
}

TEST_F(ImageFileTest, AnImageOpenForWritingKeepsEveryOtherOpenerOut) {
  struct Case {
    bool first_writes;
    bool second_writes;
  };
  // Two readers are the one pairing left out; this test says nothing about it.
  const Case cases[] = {{true, true}, {true, false}, {false, true}};
  for (const Case& c : cases) {
    BlockDeviceOpening first = OpenImageFile(path_.string(), c.first_writes);
    ASSERT_EQ(first.status, kHostOk);
    BlockDeviceOpening second = OpenImageFile(path_.string(), c.second_writes);
    EXPECT_TRUE(second.in_use) << c.first_writes << c.second_writes;
    EXPECT_EQ(second.status, kAccessDenied);
    EXPECT_EQ(second.device, nullptr);
    first.device.reset();  // the lock goes with it
    // Asks for the same access as the refused opening, so the first holder is shown to be the
    // cause. It closes at the end of the round, which leaves the file free for the next pair.
    BlockDeviceOpening third = OpenImageFile(path_.string(), c.second_writes);
    EXPECT_EQ(third.status, kHostOk);
    EXPECT_FALSE(third.in_use);
  }
  EXPECT_EQ(ReadHostFile(path_), kImage);
}

}  // namespace
}  // namespace deadkeys
