// The file services of the program: files opened by number in one of three modes, read whole
// or line by line, written, closed; failures raise the program's error numbers. DOS paths are
// looked up on the drive through the drive mapping.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/files/drive.h"
#include "services/files/drive_map.h"
#include "services/host/host_files.h"
#include "services/text/byte_string.h"
#include "services/text/text_lines.h"

namespace deadkeys {

enum class FileMode {
  kBinary,  // an existing file for reading and writing (a missing one is created empty)
  kInput,   // for reading lines
  kOutput,  // a new version of the file, replacing the old one when it is closed (only the
            // file read under the same path this run, when one was, and only if unchanged)
};

// What the file services saw of each file number, kept to the end of the run so that a failure
// can be explained once the run is over. Nothing here changes what the run does.
struct FileFacts {
  struct File {
    std::string dos_path;
    std::string host_path;           // as found under the drive-C folder (or the name to create)
    bool existed = false;            // the lookup found it
    bool created = false;            // this run made it, empty, because it did not exist
    std::int64_t length = -1;        // the size the last FileLength gave
    std::vector<std::string> lines;  // every line ReadLine returned, as returned
    bool end_of_file_mark = false;   // the reading stopped at a 0x1A byte
  };
  std::string drive_c;
  std::string image;          // the disk image drive C is in; empty for a folder
  std::array<File, 4> files;  // by file number, 1 to 3
  int last_file = 0;          // the number the latest operation was about
  // When a lookup or an open failed: the host path of the first component that was missing,
  // and whether what stood in the way was a folder.
  std::string missing;
  bool is_folder = false;
  // What did not fail the run but must be told after it: the folder of a rewritten file that
  // could not be flushed (the file's host path and the failure), staging files left behind.
  std::string not_flushed;
  HostStatus flush_failure = kHostOk;
  std::vector<std::string> staging_left;
  // Why the latest failure happened, where its number does not say it.
  FailureCause cause;
  // The host path of a file that another program replaced or changed between this run's read
  // and its rewrite, which was therefore refused.
  std::string changed;
};

class FileServices {
 public:
  static constexpr int kMaxFileNumber = 3;
  static constexpr std::size_t kMaxLineLength = kLongestTextLine;
  static constexpr std::size_t kLinesKept = 16;  // in the facts, per file

  // drive_c is the drive's folder that stands for the root of drive C; image names the disk
  // image that holds it, if any.
  FileServices(Drive& drive, std::string drive_c, std::string image = {});
  // On a folder of the host.
  FileServices(HostFiles& host, std::string drive_c);
  ~FileServices();

  // A number outside 1..3 raises 52, one already open 55.
  void OpenFile(FileMode mode, int file_number, const ByteString& dos_path);
  // For every use below, a number not open raises 52 and a mode that does not allow it 54.
  std::int64_t FileLength(int file_number);
  // One read at the current position; fewer bytes at the end. A negative count raises 5.
  ByteString ReadBytes(int count, int file_number);
  // The next line; 62 when nothing is left. After a line cut at 255 bytes the next read goes
  // on with the byte that follows.
  ByteString ReadLine(int file_number);
  void WriteBytes(int file_number, const ByteString& bytes);
  // Closing an output file puts the new version in place of the old one; when that fails the
  // old file stays as it was. Once the new version is in place the rewrite has happened: a
  // folder that cannot be flushed after it is a notice, not a failure. False, with nothing
  // written, when the file read under the same path was replaced or changed meanwhile.
  // A number that is not open is ignored.
  bool CloseFile(int file_number);
  // The end of the run: every file closed; an output file that was not closed is discarded,
  // leaving the old file as it was. Raises nothing.
  void CloseAll();
  const FileFacts& facts() const { return facts_; }

 private:
  struct OpenedFile {
    OpenedFile(FileMode mode, Drive::Handle handle, std::string host_path)
        : mode(mode), handle(handle), host_path(std::move(host_path)) {}
    FileMode mode;
    Drive::Handle handle;
    std::string host_path;     // where an output file goes when it is closed
    std::string buffer;        // bytes read ahead for ReadLine
    std::size_t position = 0;  // next unread byte of buffer
    bool host_at_end = false;
    bool read_before = false;  // ReadLine has read ahead once
    bool ended = false;        // a 0x1A byte was met: nothing after it is ever read
  };
  OpenedFile& Opened(int file_number);
  OpenedFile& Opened(int file_number, FileMode allowed);
  // A file read this run, by its DOS path in upper case: what a rewrite of it may replace.
  struct ReadFile {
    std::string dos_path;
    std::string host_path;
    ReadMark mark;
  };
  Drive::Handle OpenOnHost(FileMode mode, FileFacts::File& facts);
  Drive::Handle OpenReplace(FileFacts::File& facts);
  const ReadFile* FileRead(const std::string& dos_path) const;
  void NoteRead(const std::string& dos_path, const std::string& host_path, const ReadMark& mark);
  // Raises the failure of an open, with what the facts need to explain it.
  [[noreturn]] void FailToOpen(HostStatus status, const std::string& host_path);
  [[noreturn]] void Fail(HostStatus status);
  // Adds the next chunk of the file to what ReadLine has not taken yet.
  void ReadAhead(OpenedFile& file);
  void NoteLeftovers();

  std::unique_ptr<Drive> own_drive_;  // the folder drive made for a host's folder
  Drive& drive_;
  std::string drive_c_;
  DriveMap map_;  // the folders listed this run
  std::vector<ReadFile> read_files_;
  std::array<std::optional<OpenedFile>, kMaxFileNumber + 1> slots_;
  FileFacts facts_;
};

}  // namespace deadkeys
