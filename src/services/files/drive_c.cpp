/*
 * Turns the path given to --drive-c into a drive, or into a sentence saying why it cannot be one.
 * The host is asked what the path is: a folder gets a FolderDrive, while a plain file is opened,
 * mounted and wrapped as an ImageDrive. Failures come back in problem and are not raised, so a
 * caller has to test that field before it uses drive, which is then null.
 */
#include "services/files/drive_c.h"

#include <utility>

#include "services/fat/disk_image.h"
#include "services/files/folder_drive.h"
#include "services/files/image_drive.h"
#include "services/text/error.h"

namespace deadkeys {

namespace {

DriveC Problem(const std::string& path, const std::string& what) {
  DriveC refused;
  refused.problem = "--drive-c " + path + ": " + what;
  return refused;
}

DriveC OpenImage(const ImageOpener& open_image, const std::string& path, const HostEntry& entry,
                 DriveCUse use) {
  if (!open_image) return Problem(path, "not a folder, and no disk image can be opened here");
  // An image with the host's read-only mark, or one this user may not write, is drive C on a
  // write-protected medium: the mark alone decides, as it does for a file in a folder.
  bool writable = use == DriveCUse::kUpdate && !entry.read_only;
  BlockDeviceOpening opening = open_image(path, writable);
  // An image in use is left out even when it failed with 75 or 70, so it is not tried again read
  // only and gets its own message below.
  bool read_only =
      !opening.in_use && (opening.status == kAccessDenied || opening.status == kWriteProtected);
  // An update refused with 75 or 70 falls back to reading: the image is opened a second time, and
  // the cleared flag also reaches ImageDrive::Open.
  if (writable && read_only) {
    writable = false;
    opening = open_image(path, false);
  }
  if (opening.in_use) return Problem(path, ImageInUseReason());
  if (opening.status != kHostOk) {
    return Problem(path, "cannot be read (" + std::string(ErrorMeaning(opening.status)) + ")");
  }
  std::unique_ptr<ImageDrive> drive;
  if (FatStatus mounted = ImageDrive::Open(std::move(opening.device), path, writable, &drive);
      !mounted.ok()) {
    return Problem(path, mounted.reason);
  }
  DriveC opened;
  // Taken before the move below, which leaves the local pointer null.
  opened.root = drive->root();
  opened.image = path;
  opened.drive = std::move(drive);
  return opened;
}

}  // namespace

DriveC OpenDriveC(HostFiles& host, const ImageOpener& open_image, const std::string& path,
                  DriveCUse use) {
  if (path.empty()) {
    DriveC refused;
    refused.problem = "option '--drive-c' needs a folder or a disk image";
    return refused;
  }
  HostEntry entry;
  if (HostStatus status = host.InspectPath(path, &entry); status != kHostOk) {
    // Only what is known to be missing is called missing: a failing disk is not.
    return Problem(path, "cannot be read (" + std::string(ErrorMeaning(status)) + ")");
  }
  // A missing path or an overlong name arrives as a kind under kHostOk, not as a failed status, so
  // both need a case here.
  switch (entry.kind) {
    case HostEntry::Kind::kFolder: {
      DriveC folder;
      folder.drive = std::make_unique<FolderDrive>(host);
      folder.root = path;
      return folder;
    }
    case HostEntry::Kind::kFile:
      return OpenImage(open_image, path, entry, use);
    case HostEntry::Kind::kMissing:
      return Problem(path, "no such folder or disk image");
    case HostEntry::Kind::kNameTooLong:
      return Problem(path, "the path is too long");
    default:
      return Problem(path, "not a folder or a disk image file");
  }
}

std::string DriveCNamed(const std::string& root, const std::string& image) {
  return image.empty() ? "the folder " + root : "the disk image " + image;
}

std::string DriveCHint(const std::string& image) {
  if (image.empty()) return "--drive-c names the folder that holds WINDOWS/SYSTEM";
  return "--drive-c names the disk image of the machine whose drive C holds WINDOWS/SYSTEM";
}

}  // namespace deadkeys
