// Drive C inside a disk image file: the image's FAT volume as a Drive, over the host's block
// device, which the drive owns (and with it the lock on the image) until it is destroyed.
//
// Its paths are the root, the image as named followed by "::", then the path inside the
// volume with slashes, as mtools names a file in an image: "c.img::/WINDOWS/SYSTEM/KBDSP.KBD".
// The DOS-path mapping lists its folders as it lists a host folder's, so each component is
// matched the one way, against the volume's 8.3 names. A read's mark is the file's directory
// entry; a replace is the FAT layer's copy on write, with no staging file to leave behind. An
// image the user may not write is a write-protected medium: every write is refused with 70.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/fat/fat_volume.h"
#include "services/files/drive.h"
#include "services/host/block_device.h"

namespace deadkeys {

// The host clock's local time, as DOS keeps it in a directory entry.
DosTimestamp LocalDosTimestamp();

class ImageDrive : public Drive {
 public:
  using Clock = std::function<DosTimestamp()>;

  // "c.img::", the drive's path of the volume's root folder.
  static std::string RootOf(std::string_view image);
  // Finds and mounts the volume of the image on device; the reason of a refusal names what
  // the image is (a container to convert first, a boot sector that cannot be true).
  static FatStatus Open(std::unique_ptr<BlockDevice> device, const std::string& image,
                        bool writable, std::unique_ptr<ImageDrive>* drive,
                        Clock clock = LocalDosTimestamp);

  const std::string& root() const { return root_; }

  HostStatus ListFolder(const std::string& folder, std::vector<std::string>* names) override;
  HostStatus OpenRead(const std::string& path, Reading how, Handle* handle,
                      ReadMark* mark) override;
  HostStatus CreateEmpty(const std::string& path, Handle* handle, ReadMark* mark) override;
  HostStatus Size(Handle handle, std::int64_t* size) override;
  HostStatus Read(Handle handle, std::size_t max_bytes, std::string* bytes) override;
  HostStatus Close(Handle handle) override;

  HostStatus BeginReplace(const std::string& path, const ReadMark* read, Handle* handle) override;
  HostStatus Write(Handle handle, std::string_view bytes) override;
  ReplaceOutcome CommitReplace(Handle handle) override;
  void AbandonReplace(Handle handle) override;

  std::vector<std::string> TakeLeftovers() override { return {}; }
  FailureCause LastFailureCause() const override { return cause_; }
  bool SameFile(const std::string& a, const std::string& b) override;
  std::optional<HostStatus> WriteToDevice(const std::string&, std::string_view) override {
    return std::nullopt;  // an image holds no devices
  }

 private:
  struct OpenFile {
    FatFile file;
    std::string path;  // the drive's
    std::uint64_t position = 0;
  };
  struct Replacement {
    std::string path;
    std::optional<FatFile> target;  // the file replaced; none for a new file
    bool changed = false;           // the file read is gone or changed: refused at the commit
    std::string bytes;
  };

  ImageDrive(std::unique_ptr<BlockDevice> device, std::unique_ptr<FatVolume> volume,
             std::string root, bool writable, Clock clock);
  // The path inside the volume; none for a path that is not on this drive.
  std::optional<std::string_view> Inside(const std::string& path) const;
  // The status of a failure, its reason kept as the cause where the number alone does not
  // say what a folder's failure would.
  HostStatus Failed(const FatStatus& status, const std::string& path);
  HostStatus Found(const std::string& path, FatFile* file);
  Handle Opened(const FatFile& file, ReadMark* mark, const std::string& path);

  std::unique_ptr<BlockDevice> device_;
  std::unique_ptr<FatVolume> volume_;
  std::string root_;
  bool writable_;
  Clock clock_;
  std::map<Handle, OpenFile> files_;
  std::map<Handle, Replacement> replacements_;
  Handle next_handle_ = 1;
  FailureCause cause_;
};

}  // namespace deadkeys
