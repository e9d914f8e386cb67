// The file services of the program: files opened by number in one of three modes, read whole
// or line by line, written, closed; failures raise the program's error numbers. DOS paths are
// looked up on the host through the drive mapping.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "services/byte_string.h"
#include "services/host_files.h"

namespace deadkeys {

enum class FileMode {
  kBinary,  // an existing file for reading and writing (a missing one is created empty)
  kInput,   // for reading lines
  kOutput,  // a new version of the file, replacing the old one when it is closed
};

class FileServices {
 public:
  static constexpr int kMaxFileNumber = 3;
  static constexpr int kMaxLineLength = 255;

  // drive_c is the host folder that stands for the root of drive C.
  FileServices(HostFiles& host, std::string drive_c);
  ~FileServices();

  void OpenFile(FileMode mode, int file_number, const ByteString& dos_path);
  std::int64_t FileLength(int file_number);
  ByteString ReadBytes(int count, int file_number);
  ByteString ReadLine(int file_number);
  void WriteBytes(int file_number, const ByteString& bytes);
  // Closing an output file puts the new version in place of the old one.
  void CloseFile(int file_number);
  // The end of the run: every file closed; an output file that was not closed is discarded,
  // leaving the old file as it was.
  void CloseAll();

 private:
  struct OpenedFile {
    FileMode mode;
    HostFiles::Handle handle;
    std::string buffer;       // bytes read ahead for ReadLine
    std::size_t position = 0; // next unread byte of buffer
    bool host_at_end = false;
    bool ended = false;       // a 0x1A byte was met: nothing after it is ever read
  };
  OpenedFile& Opened(int file_number, FileMode allowed);

  HostFiles& host_;
  std::string drive_c_;
  std::array<std::optional<OpenedFile>, kMaxFileNumber + 1> slots_;
};

}  // namespace deadkeys
