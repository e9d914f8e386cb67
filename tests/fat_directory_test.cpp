// Folder entries: the 8.3 names paths stand for, which entries a folder lists, and which free
// entry a new file may take without waking what lies past the end mark or stealing a long name.
#include "services/fat/fat_directory.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace deadkeys {
namespace {

// The length is given, not measured, so the literal must have at least eleven characters, padding
// blanks included.
std::string Named(const char* eleven) { return std::string(eleven, 11); }

// An entry holds eight bytes of name and three of extension, padded with blanks and without the
// dot. A component that does not fit this form, or has a character not allowed in it, gives no
// name at all and is never shortened.
TEST(ShortNameTest, PathComponentsAsTheEntriesHoldThem) {
  struct Case {
    const char* component;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"kbdsp.kbd", Named("KBDSP   KBD")},
      {"Windows", Named("WINDOWS    ")},
      {"KBDSP.", Named("KBDSP      ")},
      {"a.b", Named("A       B  ")},
      {"\xe1rbol.txt", Named("\xe1RBOL   TXT")},  // only a-z change case
      {"\xe5x", Named("\x05X         ")},         // a first byte 0xE5 is stored as 0x05
      {"12345678.123", Named("12345678123")},
      {"123456789", std::nullopt},
      {"name.long", std::nullopt},
      {"two.dots.x", std::nullopt},
      {".hidden", std::nullopt},
      {"", std::nullopt},
      {"with space", std::nullopt},
      {"a*b", std::nullopt},
      {"a+b", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<ShortName> name = ShortNameOf(c.component);
    // An assertion, not an expectation: the value of c.name is read below whenever name has one.
    ASSERT_EQ(name.has_value(), c.name.has_value()) << c.component;
    if (name) {
      EXPECT_EQ(std::string(name->begin(), name->end()), *c.name) << c.component;
    }
  }
  EXPECT_EQ(DisplayName(*ShortNameOf("kbdsp.kbd")), "KBDSP.KBD");
  EXPECT_EQ(DisplayName(*ShortNameOf("windows")), "WINDOWS");
  // The stored 0x05 is turned back into 0xE5 for display.
  EXPECT_EQ(DisplayName(*ShortNameOf("\xe5x")), "\xe5X");
}

// The date packs years since 1980, month and day in 7, 4 and 5 bits; the time packs hours, minutes
// and halved seconds, so 59 becomes 29. Years out of range are held at the ends: 1970 gives 0 and
// 2200 gives 127, which is 2107.
TEST(DosTimestampTest, PacksTheCalendarAsDosDoes) {
  DosTimestamp when = MakeDosTimestamp(2024, 5, 17, 10, 30, 59);
  EXPECT_EQ(when.date, (44 << 9) | (5 << 5) | 17);
  EXPECT_EQ(when.time, (10 << 11) | (30 << 5) | 29);
  EXPECT_EQ(MakeDosTimestamp(1970, 1, 1, 0, 0, 0).date, (0 << 9) | (1 << 5) | 1);
  EXPECT_EQ(MakeDosTimestamp(2200, 1, 1, 0, 0, 0).date >> 9, 127);
}

// A folder of one cluster of sixteen entries, given by their first bytes and attributes.
struct EntrySketch {
  char first;
  std::uint8_t attributes;
};

// Takes at most sixteen entries. Those not given stay zero, so a shorter list is followed at once
// by an end mark.
Folder Sketch(std::initializer_list<EntrySketch> entries) {
  Folder folder;
  folder.path = "\\WINDOWS";
  folder.clusters = {5};
  folder.piece_offsets = {0x4000};
  folder.piece_bytes = 16 * kEntryBytes;
  folder.bytes.assign(folder.piece_bytes, '\0');
  std::size_t index = 0;
  for (const EntrySketch& e : entries) {
    char* entry = folder.bytes.data() + index++ * kEntryBytes;
    std::fill(entry, entry + 11, ' ');
    // Set after the fill, which would otherwise blank it.
    entry[0] = e.first;
    entry[11] = static_cast<char>(e.attributes);
  }
  return folder;
}

// The first byte that marks a deleted entry.
constexpr char kFree = '\xE5';
constexpr std::uint8_t kFile = attribute::kArchive;
constexpr std::uint8_t kLong = attribute::kLongName;

TEST(FolderTest, ListsFilesAndFoldersOnlyUpToTheEndMark) {
  Folder folder = Sketch({{'.', attribute::kDirectory},
                          {'A', kFile},
                          {'B', kLong},
                          {'B', kFile},
                          {kFree, kFile},
                          {'L', attribute::kVolumeLabel},
                          {'C', attribute::kDirectory},
                          {'\0', 0},
                          {'D', kFile}});  // past the end mark: never looked at
  // Left out are the dot entry at 0, the long-name piece at 2, the deleted entry at 4 and the
  // volume label at 5.
  EXPECT_EQ(ListedEntries(folder), (std::vector<std::size_t>{1, 3, 6}));
  ShortName b;
  b.fill(' ');
  b[0] = 'B';
  // Entry 2 starts with B as well, but a long-name piece is no match.
  EXPECT_EQ(FindEntry(folder, b), std::optional<std::size_t>(3));
  b[0] = 'D';
  EXPECT_EQ(FindEntry(folder, b), std::nullopt);
  // The cluster's place plus 32 bytes for each entry before it: 0x4000 + 96 = 0x4060.
  EXPECT_EQ(folder.EntryOffset(3), 0x4000u + 3 * 32);
}

// Right after a long-name piece, a new file would seem to own that name, so with a piece at 0 and
// free entries at 1 and 2 the answer is 2.
TEST(FolderTest, ANewEntryTakesAFreeOneThatNoLongNameRunsInto) {
  struct Case {
    const char* name;
    Folder folder;
    std::optional<std::size_t> free;
    // Set when the new entry takes the end mark and the entry after it is not zero: that one must
    // become the new end mark, or the old entries past it would be listed again.
    std::optional<std::size_t> next_to_close;
  };
  // With every first byte non-zero there is neither a deleted entry nor an end mark.
  Folder all_taken = Sketch({});
  for (std::size_t i = 0; i < 16; ++i) all_taken.bytes[i * kEntryBytes] = 'F';
  const Case cases[] = {
      {"a deleted entry", Sketch({{'A', kFile}, {kFree, kFile}, {'B', kFile}}), 1, std::nullopt},
      {"the end mark", Sketch({{'A', kFile}, {'B', kFile}}), 2, std::nullopt},
      {"a deleted entry after a long name that lost its file",
       Sketch({{'A', kLong}, {kFree, kFile}, {kFree, kFile}}), 2, std::nullopt},
      {"the end mark, with something past it", Sketch({{'A', kFile}, {'\0', 0}, {'X', kFile}}), 1,
       2},
      {"a full folder", all_taken, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<std::size_t> next;
    EXPECT_EQ(FreeEntry(c.folder, &next), c.free) << c.name;
    EXPECT_EQ(next, c.next_to_close) << c.name;
  }
}

TEST(EntryTest, ANewFileAndNewContents) {
  DosTimestamp made = MakeDosTimestamp(2020, 1, 2, 3, 4, 6);
  std::string entry = NewFileEntry(*ShortNameOf("kbdpo.kbd"), made);
  FatFile file = FileOfEntry(entry.data(), FatType::kFat32);
  EXPECT_EQ(DisplayName(file.short_name), "KBDPO.KBD");
  EXPECT_EQ(file.attributes, attribute::kArchive);
  EXPECT_EQ(file.first_cluster, 0u);
  EXPECT_EQ(file.size, 0u);
  EXPECT_EQ(file.written, made);

  entry[11] = static_cast<char>(attribute::kReadOnly);  // not archived
  entry[20] = '\x12';                                   // FAT16 keeps other things here
  DosTimestamp written = MakeDosTimestamp(2024, 5, 17, 10, 30, 0);
  // A copy, so that the FAT32 step below starts from the same entry.
  std::string fat16 = entry;
  // The cluster number is split: the low half, 4, goes to byte 26 and the high half, 3, to byte 20
  // on FAT32 only. FAT16 therefore reads back 4 and leaves byte 20 alone.
  SetEntryContents(fat16.data(), FatType::kFat16, 0x00030004, 900, written);
  FatFile on16 = FileOfEntry(fat16.data(), FatType::kFat16);
  EXPECT_EQ(on16.first_cluster, 4u);
  EXPECT_EQ(fat16[20], '\x12');
  EXPECT_EQ(on16.size, 900u);
  EXPECT_EQ(on16.written, written);
  // New contents add the archive bit and keep the attributes already there.
  EXPECT_EQ(on16.attributes, attribute::kReadOnly | attribute::kArchive);
  EXPECT_EQ(fat16.substr(13, 7), entry.substr(13, 7)) << "creation and access dates kept";
  SetEntryContents(entry.data(), FatType::kFat32, 0x00030004, 900, written);
  EXPECT_EQ(FileOfEntry(entry.data(), FatType::kFat32).first_cluster, 0x00030004u);
}

}  // namespace
}  // namespace deadkeys
