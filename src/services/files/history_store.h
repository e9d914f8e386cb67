// The history of rewrites: the bytes each rewrite of a layout file replaced, kept in a folder of
// the user's outside every drive, so that the rewrite can be undone and the drive gains no file.
//
// The store is one folder, made for this user alone, in which no symbolic link is followed:
// - NAME.history for each file rewritten, NAME the SHA-256 of the file's place (HistoryFile):
//   its first lines name the file, then come its rewrites, one a line, oldest first, at most
//   kEntriesKept of them;
// - DIGEST.old for each set of bytes replaced, named by their SHA-256, so that the same bytes
//   are kept once whichever entries name them; removed with the last entry that names them.
// Every file is written as the folder drive writes one (a staging file flushed and renamed
// into place, the folder flushed); none is changed in place.
//
// An entry is kept (on disk, flushed) before its rewrite begins and withdrawn when the rewrite
// does not commit. One left behind by a process that ended between the two tells so itself:
// what followed it holds the bytes it kept, not those it names as written (see Completed).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/files/folder_drive.h"
#include "services/host/host_files.h"

namespace deadkeys {

// Which file a history is of.
struct HistoryFile {
  std::string drive;  // the disk image that holds the file; empty for a file of the host
  std::string path;   // a host file's path (any spelling: its full path is the one kept), or
                      // the file's path in the image
};

// A file on drive C as the history names it: of the host (image empty), or in the disk image,
// by its path below the image's root as the drive-C lookup names it from root.
HistoryFile HistoryFileOnDrive(const std::string& image, const std::string& root,
                               const std::string& path);

struct HistoryEntry {
  std::int64_t time = 0;   // of the rewrite, in seconds since 1970 (UTC)
  std::string program;     // that made it: "deadkeys", "kbdtable apply", ...
  std::string old_digest;  // SHA-256 (hex) of the bytes it replaced, which the store keeps
  std::string new_digest;  // of the bytes it wrote
  int entries_before = 0;  // the composition tables' entry counts, before and after
  int entries_after = 0;
  bool operator==(const HistoryEntry&) const = default;
};

// Whether an entry's rewrite took effect, told by what followed it (the next entry's old
// bytes, or for the newest the file as it is now): the bytes the entry names as written, or
// those it kept as the old ones, which only a rewrite that never committed leaves.
bool NeverCommitted(const HistoryEntry& entry, const std::string& digest_after);

// An entry kept, as Withdraw needs it.
struct KeptEntry {
  std::string index;        // the history file's name in the store
  std::string line;         // the entry's line there
  std::string old_file;     // the name of the old bytes' file, when this Keep made it
  bool made_index = false;  // the history file did not exist before
};

class HistoryStore {
 public:
  static constexpr std::size_t kEntriesKept = 50;  // per file, the newest

  // folder: where the store is (HistoryPlace), made when it is first written.
  HistoryStore(HostFiles& host, std::string folder);

  const std::string& folder() const { return folder_; }

  // Keeps the old bytes and the entry on disk. The reason, in words for people, when they
  // cannot be kept; nothing of them is left then.
  std::optional<std::string> Keep(const HistoryFile& file, const HistoryEntry& entry,
                                  std::string_view old_bytes, KeptEntry* kept);
  // Takes back an entry whose rewrite did not commit, and the old bytes it alone kept. What
  // cannot be taken back stays, and tells by itself that it never took effect.
  void Withdraw(const KeptEntry& kept);

  // The file's entries, oldest first (none when the store holds none); the reason when the
  // store cannot be read.
  std::optional<std::string> Entries(const HistoryFile& file, std::vector<HistoryEntry>* entries);
  // The bytes an entry replaced, checked against their digest.
  std::optional<std::string> OldBytes(const HistoryEntry& entry, std::string* bytes);

 private:
  struct Index {
    bool existed = false;
    ReadMark read;                   // which file was read, when one was
    std::string header;              // the lines that name the file
    std::vector<std::string> lines;  // the entries, oldest first
  };

  std::string PathOf(const std::string& name) const;
  // The store's folder, made (with the folders above it) when it is missing.
  std::optional<std::string> Ready();
  std::optional<std::string> MakeFolder(const std::string& path, int depth);
  // The name of the file's history in the store, and the lines that name the file there.
  std::optional<std::string> IndexOf(const HistoryFile& file, std::string* name,
                                     std::string* header);
  // 53 when there is no such file.
  HostStatus ReadFile(const std::string& name, std::string* bytes, ReadMark* mark = nullptr);
  std::optional<std::string> ReadIndex(const std::string& name, Index* index);
  // With read, only that file is replaced, and only if unchanged: two runs that write the same
  // history at once lose no entry, as the second is refused. placed tells whether the new
  // version went in, also when what came after it (the folder's flush) failed.
  std::optional<std::string> WriteFile(const std::string& name, std::string_view bytes,
                                       const ReadMark* read = nullptr, bool* placed = nullptr);
  HostStatus Remove(const std::string& name);
  bool Exists(const std::string& name);
  // Whether any history in the store names these old bytes.
  bool Named(const std::string& digest);
  std::string Failure(const std::string& name, HostStatus status);

  HostFiles& host_;
  FolderDrive drive_;  // links refused
  std::string folder_;
  char separator_;
  bool ready_ = false;
};

}  // namespace deadkeys
