// A drive that is a folder of the host (or, for kbdtable, the host's whole file system): the
// safe rewrite's rules, written once over the host's basic calls.
//
// A replace creates its staging file beside the file itself (a symbolic link's target: the
// link stays a link), in that folder held open, exclusively and without following a link;
// gives it the old file's owner and group at once (refused when the host cannot, so that a
// rewrite never takes a file over from its owner); writes it; gives it the old file's mode
// after the last write; flushes it; checks that the path still leads to what stood there at
// the start (the file read, unchanged, when the read's mark is given); renames it over the
// file; and flushes the folder. Only one staging file exists at a time in the process, as the
// hosts' signal and console-event handlers remove one. A staging file that cannot be removed
// is named in TakeLeftovers.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "services/files/drive.h"
#include "services/host/host_files.h"

namespace deadkeys {

class FolderDrive : public Drive {
 public:
  enum class Links {
    kFollowed,  // a symbolic link at a file's name leads to its target, as above
    kRefused,   // one is refused (75): nothing is read or written through a link
  };
  explicit FolderDrive(HostFiles& host, Links links = Links::kFollowed)
      : host_(host), links_(links) {}
  // Abandons every replace still open.
  ~FolderDrive() override;
  FolderDrive(const FolderDrive&) = delete;
  FolderDrive& operator=(const FolderDrive&) = delete;

  HostStatus ListFolder(const std::string& folder, std::vector<std::string>* names) override;
  HostStatus OpenRead(const std::string& path, Reading how, Handle* handle,
                      ReadMark* mark) override;
  HostStatus CreateEmpty(const std::string& path, Handle* handle, ReadMark* mark) override;
  HostStatus Size(Handle handle, std::int64_t* size) override;
  HostStatus Read(Handle handle, std::size_t max_bytes, std::string* bytes) override;
  HostStatus Close(Handle handle) override;

  // A second replace while one is open is refused with 67.
  HostStatus BeginReplace(const std::string& path, const ReadMark* read, Handle* handle) override;
  HostStatus Write(Handle handle, std::string_view bytes) override;
  ReplaceOutcome CommitReplace(Handle handle) override;
  void AbandonReplace(Handle handle) override;

  std::vector<std::string> TakeLeftovers() override;
  FailureCause LastFailureCause() const override { return cause_; }
  bool SameFile(const std::string& a, const std::string& b) override;
  std::optional<HostStatus> WriteToDevice(const std::string& path, std::string_view bytes) override;

 private:
  // Where a path leads once the symbolic links at its end are followed.
  struct Location {
    HostFiles::Handle folder = -1;  // the folder that holds the file, held open
    std::string name;               // the file's name in it
    std::string where;              // the file's host path
    HostEntry entry;                // what stands there: never a link
    bool through_link = false;      // path itself was a symbolic link
  };
  struct Replacement {
    HostFiles::Handle folder = -1;
    std::string name;          // of the file replaced
    std::string staging_name;  // of the staging file beside it
    std::string path;          // as the caller named it, checked again before the rename
    std::string where;         // the file's host path
    // What must still stand at path when the new version goes in: the file read, or what
    // stood there at the start (nothing, for a new file).
    HostEntry::Kind expected_kind = HostEntry::Kind::kMissing;
    FileStamp expected_stamp;
    bool has_old = false;  // a file is replaced, whose owner and mode the new one takes
    HostEntry old;
  };

  // Opens the folder of the file path leads to; the caller closes loc->folder.
  HostStatus Locate(const std::string& path, Location* loc);
  HostStatus OpenLocated(const std::string& path, Reading how, Handle* handle, ReadMark* mark);
  // Checks at a replace's start why the file at loc may not be replaced; 0 when it may.
  HostStatus Replaceable(const Location& loc, const std::string& path);
  HostStatus CreateStaging(Replacement& replacement, HostFiles::Handle* file);
  // Whether path still leads to what the replacement expects, as seen from the caller's path
  // and from the folder held open.
  HostStatus StillThere(const Replacement& replacement, bool* same);
  bool Expected(const Replacement& replacement, const HostEntry& entry) const;
  // Closes a folder after a step that ended with status (and opened *opened, when given);
  // the step fails if the close does.
  HostStatus Release(HostFiles::Handle folder, HostStatus status, Handle* opened);
  // Removes the staging file (noting it when it stays) and releases the folder.
  void DropStaging(const Replacement& replacement);

  HostFiles& host_;
  Links links_;
  std::map<Handle, Replacement> replacements_;  // by the staging file's handle
  std::vector<std::string> leftovers_;
  FailureCause cause_;
};

}  // namespace deadkeys
