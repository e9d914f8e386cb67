// Drive C as --drive-c names it: a folder of the host, or a disk image file whose FAT volume is
// drive C (an MBR's first primary FAT partition, or the whole file; a fixed VHD's disk before
// its footer). An image is opened and locked once, before anything is read, and held until the
// drive is destroyed: an emulator cannot write it meanwhile, nor this program while one runs.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "services/files/drive.h"
#include "services/host/block_device.h"
#include "services/host/host_files.h"

namespace deadkeys {

// How an image file is opened: the host's OpenImageFile, or a test's own device.
using ImageOpener = std::function<BlockDeviceOpening(const std::string& path, bool writable)>;

enum class DriveCUse {
  kRead,    // read only: the image is opened so that no other program writes it meanwhile
  kUpdate,  // written too; an image the user may not write is a write-protected medium (70)
};

struct DriveC {
  std::unique_ptr<Drive> drive;  // none when there is a problem
  // Where the DOS paths are looked up from: the folder, or the image's root ("c.img::").
  std::string root;
  std::string image;  // the image file as named; empty for a folder
  // Why the path cannot stand for drive C, as the command line's error says it:
  // "--drive-c X: no such folder or disk image".
  std::optional<std::string> problem;
};

DriveC OpenDriveC(HostFiles& host, const ImageOpener& open_image, const std::string& path,
                  DriveCUse use);

// What drive C is, for the explanations: "the folder X", "the disk image X".
std::string DriveCNamed(const std::string& root, const std::string& image);
// What to tell a user whose drive C does not hold the layout's folders.
std::string DriveCHint(const std::string& image);

}  // namespace deadkeys
