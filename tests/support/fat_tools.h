// The programs that judge FAT images in the tests, independent of the program's own FAT code:
// mkfs.fat and fsck.fat (dosfstools), mmd, mcopy, mdir and mattrib (mtools), and qemu-img. The
// programs never run them. Tests that need one skip with a message when it is missing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>

#include "support/host_file_bytes.h"

namespace deadkeys {

// The tools among these that cannot be found, space-separated; empty when all are there.
std::string MissingTools(std::initializer_list<std::string_view> tools);

struct ToolRun {
  int status = 0;      // the exit status, or -1 when it did not exit
  std::string output;  // standard output and standard error together
};
// Runs a command line of the shell, with the system folders (where dosfstools lives) on the
// path.
ToolRun RunTool(const std::string& command);
std::string ShellQuoted(std::string_view text);

// Stores a little-endian number of width bytes into an image held in memory.
void PokeLittle(std::string* image, std::uint64_t offset, std::size_t width, std::uint64_t value);

// The three FAT types as the tests make them with mkfs.fat: a floppy, and the smallest sizes
// that make FAT16 and FAT32 with a few clusters per FAT sector.
struct FatKind {
  const char* name;
  const char* mkfs_options;
  std::uint64_t kilobytes;
};
extern const FatKind kFatKinds[3];
void PrintTo(const FatKind& kind, std::ostream* out);

// What fsck.fat -n said beyond what a write cut short may leave behind (clusters no file
// holds, FAT copies of which the first is sound, an unknown free count); empty when nothing.
std::string BeyondLostClusters(const ToolRun& check);

// A FAT volume in an image file, made by mkfs.fat and filled and read by mtools. The volume
// may start past the file's start (a partition) and end before its end (a VHD footer).
class ToolImage {
 public:
  explicit ToolImage(std::filesystem::path path, std::uint64_t volume_offset = 0)
      : path_(std::move(path)), offset_(volume_offset) {}

  const std::filesystem::path& path() const { return path_; }
  // A volume of this many kilobytes made with these mkfs.fat options at the volume's offset.
  // A missing image file is made just large enough; one that exists keeps its size and every
  // byte outside the volume.
  void Format(const std::string& mkfs_options, std::uint64_t kilobytes);
  void MakeFolder(const std::string& dos_path);  // "WINDOWS/SYSTEM"
  void Put(const std::string& dos_path, std::string_view bytes);
  void SetReadOnly(const std::string& dos_path);
  // The file's bytes as mtools reads them.
  std::string Get(const std::string& dos_path) const;
  // mdir's listing of a folder, long names and all.
  std::string Dir(const std::string& dos_path) const;
  // fsck.fat -n on the volume.
  ToolRun Check() const;

  std::string Bytes() const { return ReadHostFile(path_); }

 private:
  // mtools' name of the image, with the volume's offset.
  std::string Drive() const;
  ToolRun MustRun(const std::string& command) const;

  std::filesystem::path path_;
  std::uint64_t offset_;
  std::uint64_t volume_bytes_ = 0;  // 0 when not formatted here: up to the file's end
};

// The sample drive's four files in WINDOWS/SYSTEM, with files beside them that no update may
// touch (a long name, one in the root), put into a formatted image by mtools.
extern const char* const kSampleSystemFiles[4];
struct OtherFile {
  const char* dos_path;
  const char* bytes;
};
extern const OtherFile kOtherImageFiles[2];
void PutSampleDrive(ToolImage& image);

}  // namespace deadkeys
