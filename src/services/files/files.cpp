#include "services/files/files.h"

#include <utility>

#include "services/files/drive_map.h"
#include "services/text/error.h"
#include "services/text/text_lines.h"

namespace deadkeys {

namespace {

// Lines are read from chunks this large, so a text file costs a few host reads.
constexpr std::size_t kReadAhead = 64 * 1024;

void RaiseOnFailure(HostStatus status) {
  if (status != kHostOk) RaiseError(status);
}

}  // namespace

FileServices::FileServices(HostFiles& host, std::string drive_c)
    : host_(host), drive_c_(std::move(drive_c)) {}

FileServices::~FileServices() { CloseAll(); }

HostFiles::Handle FileServices::OpenOnHost(FileMode mode, const ByteString& dos_path,
                                           std::string* host_path) {
  HostPath resolved;
  RaiseOnFailure(ResolveDosPath(host_, drive_c_, dos_path.View(), &resolved));
  *host_path = resolved.path;
  HostFiles::Handle handle = -1;
  switch (mode) {
    case FileMode::kBinary: {
      HostStatus status = host_.OpenReadWrite(resolved.path, &handle);
      // Only a missing file is created; any other refusal stands.
      if (status == kFileNotFound) status = host_.CreateEmpty(resolved.path, &handle);
      RaiseOnFailure(status);
      break;
    }
    case FileMode::kInput:
      RaiseOnFailure(host_.OpenRead(resolved.path, &handle));
      break;
    case FileMode::kOutput:
      RaiseOnFailure(host_.CreateStaging(resolved.path, &handle));
      break;
  }
  return handle;
}

void FileServices::OpenFile(FileMode mode, int file_number, const ByteString& dos_path) {
  if (file_number < 1 || file_number > kMaxFileNumber) RaiseError(kBadFileNumber);
  if (slots_[file_number]) RaiseError(kFileAlreadyOpen);
  std::string host_path;
  HostFiles::Handle handle = OpenOnHost(mode, dos_path, &host_path);
  slots_[file_number].emplace(mode, handle, std::move(host_path));
}

FileServices::OpenedFile& FileServices::Opened(int file_number) {
  if (file_number < 1 || file_number > kMaxFileNumber || !slots_[file_number]) {
    RaiseError(kBadFileNumber);
  }
  return *slots_[file_number];
}

FileServices::OpenedFile& FileServices::Opened(int file_number, FileMode allowed) {
  OpenedFile& file = Opened(file_number);
  if (file.mode != allowed) RaiseError(kBadFileMode);
  return file;
}

std::int64_t FileServices::FileLength(int file_number) {
  std::int64_t size = 0;
  RaiseOnFailure(host_.Size(Opened(file_number).handle, &size));
  return size;
}

ByteString FileServices::ReadBytes(int count, int file_number) {
  OpenedFile& file = Opened(file_number, FileMode::kBinary);
  if (count < 0) RaiseError(kIllegalFunctionCall);
  if (count == 0) return ByteString();
  std::string bytes;
  RaiseOnFailure(host_.Read(file.handle, static_cast<std::size_t>(count), &bytes));
  return ByteString(bytes);
}

ByteString FileServices::ReadLine(int file_number) {
  OpenedFile& file = Opened(file_number, FileMode::kInput);
  for (;;) {
    std::string_view unread = std::string_view(file.buffer).substr(file.position);
    if (file.ended) unread = {};
    TextLine line = NextTextLine(unread, kMaxLineLength, !file.ended && !file.host_at_end);
    if (line.end == TextLine::kEndOfBytes && !file.ended && !file.host_at_end) {
      ReadAhead(file);
      continue;
    }
    if (line.end == TextLine::kEndOfFileMark) file.ended = true;
    bool no_line = line.length == 0 && line.end != TextLine::kReturn;
    if (no_line) RaiseError(kInputPastEnd);
    ByteString found(unread.substr(0, line.length));
    file.position += line.consumed;
    return found;
  }
}

void FileServices::ReadAhead(OpenedFile& file) {
  file.buffer.erase(0, file.position);
  file.position = 0;
  std::string chunk;
  RaiseOnFailure(host_.Read(file.handle, kReadAhead, &chunk));
  // The host gives fewer bytes than asked only at the end, so no further read is needed.
  file.host_at_end = chunk.size() < kReadAhead;
  file.buffer += chunk;
}

void FileServices::WriteBytes(int file_number, const ByteString& bytes) {
  OpenedFile& file = Opened(file_number, FileMode::kOutput);
  if (bytes.Empty()) return;
  RaiseOnFailure(host_.Write(file.handle, bytes.View()));
}

void FileServices::CloseFile(int file_number) {
  if (file_number < 1 || file_number > kMaxFileNumber || !slots_[file_number]) return;
  // The slot is freed first: the host releases the handle even when closing fails.
  OpenedFile file = std::move(*slots_[file_number]);
  slots_[file_number].reset();
  if (file.mode != FileMode::kOutput) {
    RaiseOnFailure(host_.Close(file.handle));
    return;
  }
  HostStatus committed = host_.CommitStaging(file.handle);
  NoteLeftovers();
  RaiseOnFailure(committed);
  if (HostStatus synced = host_.SyncFolder(file.host_path); synced != kHostOk) {
    notices_.push_back("the new file " + file.host_path + " is in place, but its folder could not be flushed "
                       "to disk (error " + std::to_string(synced) + "): run sync, or a crash now may still "
                       "undo the update");
  }
}

void FileServices::NoteLeftovers() {
  for (const std::string& leftover : host_.TakeLeftovers()) {
    notices_.push_back("the staging file " + leftover + " could not be removed; the file beside it is as it "
                       "was: remove the staging file by hand");
  }
}

std::vector<std::string> FileServices::TakeNotices() {
  std::vector<std::string> taken;
  taken.swap(notices_);
  return taken;
}

void FileServices::CloseAll() {
  // Nothing here raises: it runs at the end of the run, also after a failure.
  for (std::optional<OpenedFile>& slot : slots_) {
    if (!slot) continue;
    if (slot->mode == FileMode::kOutput) {
      host_.DiscardStaging(slot->handle);
    } else {
      host_.Close(slot->handle);
    }
    slot.reset();
  }
  NoteLeftovers();
}

}  // namespace deadkeys
