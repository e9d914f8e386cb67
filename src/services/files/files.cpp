#include "services/files/files.h"

#include <utility>

#include "services/files/drive_map.h"
#include "services/files/staging_commit.h"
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
    : host_(host), drive_c_(std::move(drive_c)) {
  facts_.drive_c = drive_c_;
}

FileServices::~FileServices() { CloseAll(); }

HostFiles::Handle FileServices::OpenOnHost(FileMode mode, FileFacts::File& facts) {
  HostPath resolved;
  HostStatus found = ResolveDosPath(host_, drive_c_, facts.dos_path, &resolved);
  facts.host_path = resolved.path;
  facts.existed = resolved.exists;
  if (found != kHostOk) {
    facts_.missing = resolved.path;
    RaiseError(found);
  }
  HostFiles::Handle handle = -1;
  HostStatus status = kHostOk;
  switch (mode) {
    case FileMode::kBinary:
      status = host_.OpenReadWrite(resolved.path, &handle);
      // Only a missing file is created; any other refusal stands.
      if (status == kFileNotFound) {
        status = host_.CreateEmpty(resolved.path, &handle);
        facts.created = status == kHostOk;
      }
      break;
    case FileMode::kInput:
      status = host_.OpenRead(resolved.path, &handle);
      break;
    case FileMode::kOutput:
      status = host_.CreateStaging(resolved.path, &handle);
      break;
  }
  if (status == kFileNotFound) facts_.missing = resolved.path;
  if (status == kAccessDenied) {
    // A folder refuses as a read-only file does; only a listing tells them apart.
    std::vector<std::string> names;
    facts_.is_folder = host_.ListFolder(resolved.path, &names) == kHostOk;
  }
  RaiseOnFailure(status);
  return handle;
}

void FileServices::OpenFile(FileMode mode, int file_number, const ByteString& dos_path) {
  if (file_number < 1 || file_number > kMaxFileNumber) RaiseError(kBadFileNumber);
  if (slots_[file_number]) RaiseError(kFileAlreadyOpen);
  FileFacts::File& facts = facts_.files[file_number];
  facts = FileFacts::File{};
  facts.dos_path = std::string(dos_path.View());
  facts_.last_file = file_number;
  facts_.missing.clear();
  facts_.is_folder = false;
  HostFiles::Handle handle = OpenOnHost(mode, facts);
  slots_[file_number].emplace(mode, handle, facts.host_path);
}

FileServices::OpenedFile& FileServices::Opened(int file_number) {
  if (file_number < 1 || file_number > kMaxFileNumber || !slots_[file_number]) {
    RaiseError(kBadFileNumber);
  }
  facts_.last_file = file_number;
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
  facts_.files[file_number].length = size;
  return size;
}

ByteString FileServices::ReadBytes(int count, int file_number) {
  OpenedFile& file = Opened(file_number, FileMode::kBinary);
  if (count < 0) RaiseError(kIllegalFunctionCall);
  if (count == 0) return ByteString();
  std::string bytes;
  RaiseOnFailure(host_.Read(file.handle, static_cast<std::size_t>(count), &bytes));
  return ByteString(std::move(bytes));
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
    FileFacts::File& facts = facts_.files[file_number];
    facts.end_of_file_mark = file.ended;
    bool no_line = line.length == 0 && line.end != TextLine::kReturn;
    if (no_line) RaiseError(kInputPastEnd);
    std::string_view found = unread.substr(0, line.length);
    // Only the lines a configuration has are worth keeping; a text file has no more.
    if (facts.lines.size() < kLinesKept) facts.lines.emplace_back(found);
    file.position += line.consumed;
    return ByteString(found);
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
  StagingCommit commit = CommitStaging(host_, file.handle, file.host_path);
  NoteLeftovers();
  RaiseOnFailure(commit.committed);
  if (commit.flushed != kHostOk) {
    facts_.not_flushed = file.host_path;
    facts_.flush_failure = commit.flushed;
  }
}

void FileServices::NoteLeftovers() {
  for (std::string& leftover : host_.TakeLeftovers()) {
    facts_.staging_left.push_back(std::move(leftover));
  }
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
