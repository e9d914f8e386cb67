// Where drive C lies in a disk image file: the first primary FAT partition of an MBR, or the
// whole file when it has no partition table (a floppy or a partition on its own). A fixed VHD
// is a raw image with a footer that is no part of the disk. Every other format is refused
// before anything is written, with the conversion that makes it usable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "services/fat/fat_status.h"
#include "services/host/block_device.h"

namespace deadkeys {

struct DiskImage {
  std::uint64_t volume_offset = 0;  // from the file's start
  std::uint64_t volume_size = 0;
  int partition = 0;  // the MBR's entry that holds the volume (1 to 4), or 0 for none
  bool fixed_vhd = false;
};

// Finds the volume in the image; a format that is no raw disk image, or an image that holds no
// FAT volume, is refused with 57 and a reason that names what the image is. image_name is the
// image as the user named it, for the conversion command the reason gives.
FatStatus RecogniseImage(BlockDevice& device, std::string_view image_name, DiskImage* image);

// Why an image that another program holds is refused, and what to do.
std::string ImageInUseReason();

}  // namespace deadkeys
