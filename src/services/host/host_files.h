// The host's file system as the drives need it: the basic calls every host supplies, each
// reporting failure as one of the program's error numbers (0 for success). The rules of a safe
// rewrite (where the staging file goes, the flushes, the checks before the rename, what is
// left behind) are not here: the folder drive (services/files/folder_drive.h) holds them once,
// over these calls, for every host. There is a real implementation per host and an in-memory
// one for tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/text/error.h"

namespace deadkeys {

using HostStatus = int;  // 0, or the ErrorNumber the failure maps to
constexpr HostStatus kHostOk = 0;

// Which file a name stands for and which version of it: two stamps are equal only for the
// same file with the same size and times.
struct FileStamp {
  std::uint64_t volume = 0;  // the device, or the volume's serial number
  std::uint64_t file = 0;    // the inode, or the file index
  std::int64_t size = 0;
  std::int64_t modified = 0;  // the last write, in nanoseconds since the host's epoch
  std::int64_t changed = 0;   // the last change of the file or of its status, where known

  // A file whose number the host could not tell (0) is no other file.
  bool SameFile(const FileStamp& other) const {
    return file != 0 && volume == other.volume && file == other.file;
  }
  bool operator==(const FileStamp&) const = default;
};

// What a name stands for, a symbolic link at the name not followed.
struct HostEntry {
  enum class Kind {
    kMissing,  // nothing
    kFile,     // a regular file
    kFolder,
    kLink,         // a symbolic link
    kOther,        // a device, pipe or socket
    kNameTooLong,  // more than the host can name
  };
  Kind kind = Kind::kMissing;
  FileStamp stamp;
  bool read_only = false;         // the host's read-only mark, whoever runs the program
  HostStatus writable = kHostOk;  // 0 when this process may write it, else why not
  // What a replacing file takes over: the owner and group, and the permission bits or the
  // attributes, in the host's own terms.
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint32_t mode = 0;
};

class HostFiles {
 public:
  using Handle = int;
  enum class Opening {
    kRead,           // an existing regular file, for reading
    kReadWrite,      // an existing regular file, for reading and writing
    kCreateNew,      // a new empty file, with the permission bits a new file gets
    kCreateStaging,  // a new file for the host to remove should the process be ended (below)
  };

  virtual ~HostFiles() = default;

  // The names in a folder (no "." or ".."); 76 when the folder does not exist or is no folder.
  virtual HostStatus ListFolder(const std::string& folder, std::vector<std::string>* names) = 0;
  // The folder that holds path, held open, and the name of path in it: the calls by name
  // below then act in that very folder, whatever becomes of its path. Links on the way to
  // the folder are followed; 76 when it does not exist.
  virtual HostStatus OpenFolderOf(const std::string& path, Handle* folder, std::string* name) = 0;
  // Flushes an open folder's entries, so that a rename just made there survives a crash.
  virtual HostStatus FlushFolder(Handle folder) = 0;
  // A new folder in an open folder that only this user may enter, list or change; 58 when
  // anything (a link too) has the name.
  virtual HostStatus CreateFolder(Handle folder, const std::string& name) = 0;
  // The absolute path of what path names, every symbolic link on the way and at its end
  // followed, in the host's own spelling of each name: one file has one full path, however
  // it is named. The file itself may be missing; its folder must exist (76 when it does not).
  virtual HostStatus FullPath(const std::string& path, std::string* full) = 0;

  // A name in an open folder, a symbolic link at the name never followed. kMissing (and 0)
  // when nothing stands there.
  virtual HostStatus Inspect(Handle folder, const std::string& name, HostEntry* entry) = 0;
  // The host path a symbolic link leads to (a relative one taken from the link's folder).
  virtual HostStatus ReadLink(Handle folder, const std::string& name, std::string* target) = 0;
  // kRead, kReadWrite: 53 when the file does not exist, 75 for a folder, a device or a link,
  // and for writing one with the read-only mark (even where the host would let it be
  // written). kCreateNew, kCreateStaging: created exclusively, 58 when anything (a link too)
  // has the name. A staging file is removed by the host should a signal or a console event
  // end the process before it is renamed or removed (so the host holds one at a time).
  virtual HostStatus Open(Handle folder, const std::string& name, Opening how, Handle* file) = 0;
  // Within the folder, over `to` when it exists, as one step where the host allows.
  virtual HostStatus Rename(Handle folder, const std::string& from, const std::string& to) = 0;
  virtual HostStatus Remove(Handle folder, const std::string& name) = 0;

  // What an open file is now.
  virtual HostStatus Identify(Handle file, HostEntry* entry) = 0;
  // Up to max_bytes from the current position, in as few system calls as the host allows;
  // fewer only at the end of the file.
  virtual HostStatus Read(Handle file, std::size_t max_bytes, std::string* bytes) = 0;
  // Writes all the bytes, looping over short writes; 61 when the disk takes no more.
  virtual HostStatus Write(Handle file, std::string_view bytes) = 0;
  // Puts the file's bytes on the disk.
  virtual HostStatus Flush(Handle file) = 0;
  // Gives a new file the owner and group of old; 75 when the host does not let this process.
  virtual HostStatus TakeOwner(Handle file, const HostEntry& old) = 0;
  // Gives a new file the permission bits or attributes of old, or those of a newly created
  // file when there is no old one. After the last write: a write may clear set-id bits.
  virtual HostStatus TakeMode(Handle file, const HostEntry* old) = 0;
  // Releases a file or a folder, whatever the outcome.
  virtual HostStatus Close(Handle handle) = 0;

  // What a path stands for, links followed: for the command line's paths.
  virtual HostStatus InspectPath(const std::string& path, HostEntry* entry) = 0;
  // Whatever path names, for reading only: a file, or a pipe or device (/dev/stdin) that is
  // read until it ends. Hosts without such things open files alone.
  virtual HostStatus OpenStream(const std::string& path, Handle* file) = 0;
  // The program's standard input for reading only, read as OpenStream reads a pipe; closing
  // the handle leaves standard input itself open. 53 on a host that has none.
  virtual HostStatus OpenStandardInput(Handle* file) {
    (void)file;
    return kFileNotFound;
  }
  // Writes the bytes to path when it names an existing device, pipe or socket (such as
  // /dev/stdout), which a staging file cannot replace; nothing when it names a regular file, a
  // folder or nothing at all, or on a host without such things.
  virtual std::optional<HostStatus> WriteToDevice(const std::string& path, std::string_view bytes) {
    (void)path;
    (void)bytes;
    return std::nullopt;
  }
};

}  // namespace deadkeys
