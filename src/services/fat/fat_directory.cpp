/*
 * Turns the raw 32-byte entries of a FAT folder into names, files and free places, and builds new
 * entries in memory. A folder is first read whole into a Folder, whose bytes the lookups then scan
 * by index; the index leads back to a volume offset through the folder's pieces, and that offset
 * is where a caller writes. Names are compared in their padded 11-byte form, so a path component
 * has to pass through ShortNameOf before FindEntry. Nothing here writes to the volume.
 */
#include "services/fat/fat_directory.h"

#include <algorithm>
#include <cstring>

#include "services/fat/byte_fields.h"
#include "services/text/ascii.h"
#include "services/text/error.h"

namespace deadkeys {

namespace {

// Offsets inside an entry.
constexpr std::size_t kAttributes = 11;
constexpr std::size_t kCreatedTime = 14;
constexpr std::size_t kCreatedDate = 16;
constexpr std::size_t kAccessedDate = 18;
constexpr std::size_t kClusterHigh = 20;
constexpr std::size_t kWrittenTime = 22;
constexpr std::size_t kWrittenDate = 24;
constexpr std::size_t kClusterLow = 26;
constexpr std::size_t kSize = 28;

constexpr char kEndMark = '\x00';
constexpr char kDeleted = '\xE5';
// 0xE5 as a first byte marks a deleted entry, so a name that really begins with it is stored with
// 0x05 and turned back for display.
constexpr char kStandsForE5 = '\x05';  // a name's first byte 0xE5, as the entry holds it

constexpr std::string_view kRefusedInNames = "\"*+,./:;<=>?[\\]|";

bool IsFree(const char* entry) { return entry[0] == kDeleted || entry[0] == kEndMark; }

std::uint8_t AttributesOf(const char* entry) {
  return static_cast<std::uint8_t>(entry[kAttributes]);
}

// The mask drops the top two attribute bits. All four low bits must be set, so a plain volume
// label (0x08) is not taken for a long name.
bool IsLongName(const char* entry) { return (AttributesOf(entry) & 0x3F) == attribute::kLongName; }

bool IsListed(const char* entry) {
  return !IsFree(entry) && !IsLongName(entry) &&
         (AttributesOf(entry) & attribute::kVolumeLabel) == 0 && entry[0] != '.';
}

// How far a folder's entries go: up to the end mark, or the whole folder.
std::size_t LiveCount(const Folder& folder) {
  // The first end mark closes the folder even when nonzero entries follow it: those are leftovers
  // and must not count as live.
  for (std::size_t index = 0; index < folder.EntryCount(); ++index) {
    if (folder.Entry(index)[0] == kEndMark) return index;
  }
  return folder.EntryCount();
}

// Refuses an empty part, so callers handle an absent extension themselves. The cast to unsigned
// keeps bytes from 0x80 up valid; as signed chars they would be negative and fall below 0x20.
bool FitsName(std::string_view part, std::size_t most) {
  if (part.empty() || part.size() > most) return false;
  return std::none_of(part.begin(), part.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == ' ' ||
           kRefusedInNames.find(c) != std::string_view::npos;
  });
}

}  // namespace

// Packs year since 1980, month and day into 7, 4 and 5 bits, and hour, minute and half-seconds
// into 5, 6 and 5. 24 August 1995 gives 15 << 9 | 8 << 5 | 24 = 0x1F18; 13:45:31 gives 0x6DAF,
// which reads back as 13:45:30. Only the year is clamped, so the other values must already be in
// range or they spill into neighbouring fields.
DosTimestamp MakeDosTimestamp(int year, int month, int day, int hour, int minute, int second) {
  year = std::clamp(year, 1980, 2107);
  DosTimestamp when;
  when.date = static_cast<std::uint16_t>((year - 1980) << 9 | month << 5 | day);
  when.time = static_cast<std::uint16_t>(hour << 11 | minute << 5 | second / 2);
  return when;
}

std::optional<ShortName> ShortNameOf(std::string_view component) {
  // Splits at the first dot; a second one lands in the extension, where FitsName refuses it.
  // "README." passes with a blank extension, while "." and ".." fail on their empty base.
  std::size_t dot = component.find('.');
  std::string_view base = component.substr(0, dot);
  std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : component.substr(dot + 1);
  if (!FitsName(base, 8) || (!extension.empty() && !FitsName(extension, 3))) return std::nullopt;
  ShortName name;
  name.fill(' ');
  std::transform(base.begin(), base.end(), name.begin(), UpperAscii);
  std::transform(extension.begin(), extension.end(), name.begin() + 8, UpperAscii);
  if (name[0] == kDeleted) name[0] = kStandsForE5;
  return name;
}

std::string DisplayName(const ShortName& name) {
  auto trimmed = [](std::string_view part) {
    // For an all-blank part the search gives npos, and npos + 1 wraps to 0, so the result is
    // empty.
    return part.substr(0, part.find_last_not_of(' ') + 1);
  };
  std::string shown(trimmed(std::string_view(name.data(), 8)));
  if (!shown.empty() && shown[0] == kStandsForE5) shown[0] = kDeleted;
  std::string_view extension = trimmed(std::string_view(name.data() + 8, 3));
  if (!extension.empty()) shown.append(".").append(extension);
  return shown;
}

std::string PathBelow(const std::string& folder, std::string_view name) {
  return (folder == "\\" ? "" : folder) + "\\" + std::string(name);
}

bool FatFile::SameEntry(const FatFile& other) const {
  // The path and the creation and access dates are left out. Replace relies on this comparison to
  // notice that an entry changed since it was read.
  return entry_offset == other.entry_offset && short_name == other.short_name &&
         attributes == other.attributes && first_cluster == other.first_cluster &&
         size == other.size && written == other.written;
}

std::uint64_t Folder::EntryOffset(std::size_t index) const {
  // With 2048-byte pieces, entry 70 starts at byte 2240: piece 1, 192 bytes in. Pieces need not be
  // neighbours on the volume, so the offset can't be computed from the first one alone.
  std::size_t byte = index * kEntryBytes;
  return piece_offsets[byte / piece_bytes] + byte % piece_bytes;
}

FatStatus ReadFolder(VolumeIo& io, FatTable& table, const FatGeometry& geometry,
                     std::uint32_t first_cluster, std::string path, Folder* folder) {
  // Filled locally and moved out at the end, so a failed read leaves the caller's folder as it
  // was.
  Folder read;
  read.path = std::move(path);
  if (first_cluster == 0) {
    read.piece_bytes = geometry.root_entries * kEntryBytes;
    read.piece_offsets.push_back(std::uint64_t{geometry.root_sector} * kSectorSize);
    read.bytes.resize(read.piece_bytes);
    if (FatStatus status = io.Read(read.piece_offsets[0], read.bytes); !status.ok()) return status;
    *folder = std::move(read);
    return FatOk();
  }
  read.piece_bytes = geometry.ClusterBytes();
  // The chain limit in clusters: 65536 entries of 32 bytes are 2 MB, so 512 clusters of 4096
  // bytes. It bounds the walk along a damaged chain.
  std::uint32_t most =
      std::max<std::uint32_t>(1, kMaxFolderEntries * kEntryBytes / read.piece_bytes);
  if (FatStatus chain =
          table.FollowChain(first_cluster, most, "folder " + read.path,
                            "all that a folder of 65536 entries needs", &read.clusters);
      !chain.ok()) {
    return chain;
  }
  for (std::uint32_t cluster : read.clusters)
    read.piece_offsets.push_back(geometry.ClusterOffset(cluster));
  read.bytes.resize(read.clusters.size() * std::size_t{read.piece_bytes});
  // Clusters that follow one another on the volume are read at once.
  for (std::size_t run = 0; run < read.clusters.size();) {
    // Clusters 5, 6, 7, 20 take two reads: one of three clusters, one of a single cluster.
    std::size_t end = run + 1;
    while (end < read.clusters.size() && read.clusters[end] == read.clusters[end - 1] + 1) ++end;
    std::span<char> bytes(read.bytes.data() + run * read.piece_bytes,
                          (end - run) * std::size_t{read.piece_bytes});
    if (FatStatus status = io.Read(read.piece_offsets[run], bytes); !status.ok()) return status;
    run = end;
  }
  *folder = std::move(read);
  return FatOk();
}

std::vector<std::size_t> ListedEntries(const Folder& folder) {
  std::vector<std::size_t> listed;
  std::size_t live = LiveCount(folder);
  for (std::size_t index = 0; index < live; ++index) {
    if (IsListed(folder.Entry(index))) listed.push_back(index);
  }
  return listed;
}

std::optional<std::size_t> FindEntry(const Folder& folder, const ShortName& name) {
  for (std::size_t index : ListedEntries(folder)) {
    std::string_view held(folder.Entry(index), name.size());
    if (SameIgnoringAsciiCase(std::string_view(name.data(), name.size()), held)) return index;
  }
  return std::nullopt;
}

std::optional<std::size_t> FreeEntry(const Folder& folder,
                                     std::optional<std::size_t>* next_to_close) {
  *next_to_close = std::nullopt;
  // Deleted entries before the end mark are reused first; the mark's own place is taken only when
  // none of them will do.
  std::size_t live = LiveCount(folder);
  for (std::size_t index = 0; index < live; ++index) {
    // A long name's entries come right before the entry they name: an entry put right after a
    // long name that lost its own would seem to take that name over.
    const char* before = index > 0 ? folder.Entry(index - 1) : nullptr;
    bool after_long_name = before != nullptr && !IsFree(before) && IsLongName(before);
    if (IsFree(folder.Entry(index)) && !after_long_name) return index;
  }
  // No end mark and no usable deleted entry: the caller has to grow the folder.
  if (live == folder.EntryCount()) return std::nullopt;
  // The end mark's entry: the one after it, unless the folder ends there, takes the mark on.
  if (live + 1 < folder.EntryCount() && folder.Entry(live + 1)[0] != kEndMark) {
    *next_to_close = live + 1;
  }
  // With the mark at entry 5 and stale bytes in entry 6, this returns 5 and next_to_close is 6.
  // The caller must zero entry 6 before filling entry 5, or the stale entries would be listed
  // again.
  return live;
}

FatFile FileOfEntry(const char* entry, FatType type) {
  FatFile file;
  std::copy(entry, entry + file.short_name.size(), file.short_name.begin());
  file.attributes = AttributesOf(entry);
  file.first_cluster = Little16(entry + kClusterLow);
  // On FAT32 a high half of 2 and a low half of 5 make cluster 0x20005. On the other types the
  // high half is not part of the number.
  if (type == FatType::kFat32)
    file.first_cluster |= std::uint32_t{Little16(entry + kClusterHigh)} << 16;
  file.size = Little32(entry + kSize);
  file.written = {Little16(entry + kWrittenDate), Little16(entry + kWrittenTime)};
  return file;
}

FatFile FileOfEntry(const Folder& folder, std::size_t index, FatType type) {
  FatFile file = FileOfEntry(folder.Entry(index), type);
  file.entry_offset = folder.EntryOffset(index);
  file.path = PathBelow(folder.path, DisplayName(file.short_name));
  return file;
}

// The zero fill leaves first cluster and size at 0, which describes an empty file;
// SetEntryContents fills them in afterwards.
std::string NewFileEntry(const ShortName& name, DosTimestamp when) {
  std::string entry(kEntryBytes, '\0');
  std::copy(name.begin(), name.end(), entry.begin());
  entry[kAttributes] = static_cast<char>(attribute::kArchive);
  WriteLittle(entry.data() + kCreatedTime, 2, when.time);
  WriteLittle(entry.data() + kCreatedDate, 2, when.date);
  WriteLittle(entry.data() + kAccessedDate, 2, when.date);
  WriteLittle(entry.data() + kWrittenTime, 2, when.time);
  WriteLittle(entry.data() + kWrittenDate, 2, when.date);
  return entry;
}

// Changes only the caller's buffer. Cluster, size and time then reach the volume together when the
// caller writes the sector, which is what switches a file from old contents to new. An empty file
// is given first cluster 0.
void SetEntryContents(char* entry, FatType type, std::uint32_t first_cluster, std::uint32_t size,
                      DosTimestamp written) {
  entry[kAttributes] = static_cast<char>(AttributesOf(entry) | attribute::kArchive);
  // FAT12 and FAT16 keep something else in the high half (OS/2's extended attributes).
  if (type == FatType::kFat32) WriteLittle(entry + kClusterHigh, 2, first_cluster >> 16);
  WriteLittle(entry + kClusterLow, 2, first_cluster & 0xFFFF);
  WriteLittle(entry + kWrittenTime, 2, written.time);
  WriteLittle(entry + kWrittenDate, 2, written.date);
  WriteLittle(entry + kSize, 4, size);
}

}  // namespace deadkeys
