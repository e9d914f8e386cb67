// Where the files of drive C (and kbdtable's files) live, as the file services and kbdtable
// use them. The design, in short:
//
// - A drive lists folders, opens a file for reading and says which file it read (a ReadMark),
//   creates a missing file empty, and replaces a file with new bytes: BeginReplace, Write,
//   CommitReplace. A replace given the mark of a read replaces that file only if it is still
//   there, unchanged; otherwise it is refused, nothing is written, and CommitReplace says the
//   file changed. Either the old file stays whole or the new one is whole in its place.
// - FolderDrive (folder_drive.h) is a host folder: it holds the rules of the safe rewrite once
//   (one staging file at a time, created exclusively beside the very file read without
//   following links, written, given the old file's owner and mode, flushed, checked to be
//   replacing what was read, renamed over it, the folder flushed; what is left behind is
//   named) over the basic calls of HostFiles, which each host (and the tests' in-memory host)
//   supplies.
// - A disk image is one more Drive (image_drive.h): a FAT volume has no rename, so its
//   replace is copy on write (the new bytes into free clusters, then the chain into the FAT,
//   then the one directory-entry write that commits, then the old chain freed), and its mark
//   is the directory entry (where it lies, start cluster, size, date and time, attributes).
// - The history of rewrites stands above every drive (layout/rewrite_history.h): a layout's
//   old bytes are kept and flushed outside the drive before BeginReplace, so they are on disk
//   before the old file can be gone, and withdrawn when CommitReplace does not commit. A
//   drive needs no code of its own for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/host/host_files.h"

namespace deadkeys {

// Which file a read found: the stamp of that file and where it is (for a folder drive its
// host path with links followed), so that a replace goes beside it and only over it.
struct ReadMark {
  FileStamp stamp;
  std::string where;
};

// Why a call of a drive failed, where the error number alone does not say it.
struct FailureCause {
  enum class Kind {
    kNone,
    kDanglingLink,  // path is a symbolic link to nothing: no file is made through it
    kLinkLoop,      // path is a symbolic link that never reaches a file
    kOwnerNotKept,  // the new file could not keep the old one's owner and group
    kImageFault,    // a disk image tells what is wrong in it, or with reading it (target)
    kLinkRefused,   // path is a symbolic link where none is followed
  };
  Kind kind = Kind::kNone;
  std::string path;    // the link, or the file
  std::string target;  // where a dangling link leads; an image's own words, in English
};

struct ReplaceOutcome {
  HostStatus committed = kHostOk;  // the replace; anything else means the old file stands
  bool changed = false;            // refused: the file is no longer the one read
  // Tried only after the replace: the folder's flush, or in an image the old clusters freed.
  HostStatus flushed = kHostOk;
};

class Drive {
 public:
  using Handle = int;
  enum class Reading {
    kFile,       // an existing file
    kForUpdate,  // an existing file that may be written (75 when it is read-only)
    kAnything,   // also a pipe or a device, read until it ends
  };

  virtual ~Drive() = default;

  virtual HostStatus ListFolder(const std::string& folder, std::vector<std::string>* names) = 0;
  // 53 when the file does not exist, 75 when it is a folder (or, but for kAnything, a device).
  // mark, when given, tells which file was opened.
  virtual HostStatus OpenRead(const std::string& path, Reading how, Handle* handle,
                              ReadMark* mark) = 0;
  // A missing file made empty and opened for update, never through a symbolic link; a file
  // that appeared meanwhile is opened as it is.
  virtual HostStatus CreateEmpty(const std::string& path, Handle* handle, ReadMark* mark) = 0;
  virtual HostStatus Size(Handle handle, std::int64_t* size) = 0;
  virtual HostStatus Read(Handle handle, std::size_t max_bytes, std::string* bytes) = 0;
  virtual HostStatus Close(Handle handle) = 0;

  // A new version of path, put in place only by CommitReplace. With read, the replace is of
  // that file alone; without it, of whatever stands at path now (or of nothing: a new file).
  // 75 when the file is read-only or a folder.
  virtual HostStatus BeginReplace(const std::string& path, const ReadMark* read,
                                  Handle* handle) = 0;
  virtual HostStatus Write(Handle handle, std::string_view bytes) = 0;
  // Puts the new version in place; the handle is released whatever the outcome.
  virtual ReplaceOutcome CommitReplace(Handle handle) = 0;
  // Drops a new version that will not be committed; the handle is released.
  virtual void AbandonReplace(Handle handle) = 0;

  // The staging files that could not be removed since the last call, by path, so that the
  // user can be told to remove them.
  virtual std::vector<std::string> TakeLeftovers() = 0;
  // Why the latest failed call failed, beyond its number.
  virtual FailureCause LastFailureCause() const = 0;

  // Whether two paths name one existing file, links followed: kbdtable never writes its
  // output over the layout it reads.
  virtual bool SameFile(const std::string& a, const std::string& b) = 0;
  // See HostFiles::WriteToDevice.
  virtual std::optional<HostStatus> WriteToDevice(const std::string& path,
                                                  std::string_view bytes) = 0;
};

// Reads an open file into bytes (appended) in large chunks, to its end or until enough says
// that what is read so far suffices; enough may be empty (to the end).
HostStatus ReadInChunks(Drive& drive, Drive::Handle handle, std::string* bytes,
                        const std::function<bool(std::string_view)>& enough = nullptr);

}  // namespace deadkeys
