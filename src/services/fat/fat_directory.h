// Folders on a FAT volume: their 32-byte entries, the 8.3 names they hold, and a folder read
// whole so that a name can be looked up and a free entry found.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/fat/boot_sector.h"
#include "services/fat/fat_status.h"
#include "services/fat/fat_table.h"
#include "services/fat/volume_io.h"

namespace deadkeys {

constexpr std::uint32_t kEntryBytes = 32;
// The most entries a folder may hold: more would be a folder no DOS can read.
constexpr std::uint32_t kMaxFolderEntries = 65536;

namespace attribute {
constexpr std::uint8_t kReadOnly = 0x01;
constexpr std::uint8_t kVolumeLabel = 0x08;
constexpr std::uint8_t kDirectory = 0x10;
constexpr std::uint8_t kArchive = 0x20;
constexpr std::uint8_t kLongName = 0x0F;  // read-only, hidden, system and label at once
}  // namespace attribute

// A date and a time as DOS stores them.
struct DosTimestamp {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  bool operator==(const DosTimestamp&) const = default;
};
// From the calendar, kept to the years DOS can hold (1980 to 2107); seconds go by twos.
DosTimestamp MakeDosTimestamp(int year, int month, int day, int hour, int minute, int second);

// A name as the entry holds it: eight bytes of name and three of extension, blank-padded.
using ShortName = std::array<char, 11>;

// The 8.3 name a path component stands for, its letters upper-cased; nothing when it cannot
// be one (too long, two dots, a character DOS refuses in names).
std::optional<ShortName> ShortNameOf(std::string_view component);
// "KBDSP.KBD": the name as DOS lists it.
std::string DisplayName(const ShortName& name);

// The DOS path of a name in a folder: PathBelow("\\", "WINDOWS") is "\\WINDOWS".
std::string PathBelow(const std::string& folder, std::string_view name);

// A file or folder as its entry gives it, and where that entry is.
struct FatFile {
  std::string path;  // the path it was found by, as DOS spells it: "\WINDOWS\SYSTEM\KBDSP.KBD"
  std::uint64_t entry_offset = 0;  // from the volume's start
  ShortName short_name = {};
  std::uint8_t attributes = 0;
  std::uint32_t first_cluster = 0;
  std::uint32_t size = 0;
  DosTimestamp written;

  bool IsDirectory() const { return (attributes & attribute::kDirectory) != 0; }
  bool IsReadOnly() const { return (attributes & attribute::kReadOnly) != 0; }
  // Whether both are the same entry with the same contents: the identity of a file read.
  bool SameEntry(const FatFile& other) const;
};

// A folder read whole: every entry's bytes, and where each entry lies on the volume.
struct Folder {
  std::string path;                     // "\" for the root, "\WINDOWS" below it
  std::vector<std::uint32_t> clusters;  // its chain; empty for the fixed root of FAT12 and FAT16
  // Where its pieces lie on the volume: each cluster, or the fixed root as one piece.
  std::vector<std::uint64_t> piece_offsets;
  std::uint32_t piece_bytes = 0;
  std::string bytes;

  std::size_t EntryCount() const { return bytes.size() / kEntryBytes; }
  const char* Entry(std::size_t index) const { return bytes.data() + index * kEntryBytes; }
  std::uint64_t EntryOffset(std::size_t index) const;
  // The first cluster of the folder: 0 for the fixed root.
  std::uint32_t FirstCluster() const { return clusters.empty() ? 0 : clusters.front(); }
};

// Reads the folder that starts at first_cluster, or the fixed root when it is 0.
FatStatus ReadFolder(VolumeIo& io, FatTable& table, const FatGeometry& geometry,
                     std::uint32_t first_cluster, std::string path, Folder* folder);

// The entries a folder lists: files and folders, in their order; not the long names, the
// volume label, free entries or "." and "..". Entries past the end mark are never looked at.
std::vector<std::size_t> ListedEntries(const Folder& folder);
// The listed entry that holds name; nothing when there is none.
std::optional<std::size_t> FindEntry(const Folder& folder, const ShortName& name);
// A free entry that no long name runs into; nothing when the folder is full. When it is the
// end mark, next_to_close is the entry after it that must become the end mark in turn.
std::optional<std::size_t> FreeEntry(const Folder& folder,
                                     std::optional<std::size_t>* next_to_close);

// The file an entry describes, without its place (entry_offset and path).
FatFile FileOfEntry(const char* entry, FatType type);
// The file the folder's entry describes, with its place.
FatFile FileOfEntry(const Folder& folder, std::size_t index, FatType type);
// A new file's entry: no clusters, no bytes, the archive attribute, made and written at when.
std::string NewFileEntry(const ShortName& name, DosTimestamp when);
// Points an entry at new contents: first cluster, size and the time written; sets the archive
// attribute, as every write does. The name, the other attributes and the dates of creation and
// access stay as they are.
void SetEntryContents(char* entry, FatType type, std::uint32_t first_cluster, std::uint32_t size,
                      DosTimestamp written);

}  // namespace deadkeys
