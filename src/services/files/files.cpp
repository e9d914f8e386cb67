/*
 * Carries out the program's numbered file calls on a Drive. OpenFile resolves a DOS path through
 * the drive map and fills a slot; reads, writes and closes then go through Opened, which checks
 * the number and, where it matters, the mode. What happens is noted in facts_ along the way, so
 * that a raised error can be explained afterwards. Files opened for reading or update leave a
 * ReadMark behind, and a later output to the same path uses it to replace just that file. Output
 * takes effect when CloseFile commits it, whereas CloseAll throws it away.
 */
#include "services/files/files.h"

#include <algorithm>
#include <utility>

#include "services/files/folder_drive.h"
#include "services/text/ascii.h"
#include "services/text/error.h"
#include "services/text/text_lines.h"

namespace deadkeys {

namespace {

// Lines are read from chunks: a first one that holds the ten lines of any configuration (each
// cut at 255 bytes), without the pages a larger buffer would fill, then large ones, so that a
// longer text file still costs a few host reads.
constexpr std::size_t kFirstChunk = 4 * 1024;
constexpr std::size_t kLaterChunk = 256 * 1024;

// Raises the bare number; Fail is used instead where the drive's cause should be kept in the facts
// as well.
void RaiseOnFailure(HostStatus status) {
  if (status != kHostOk) RaiseError(status);
}

std::string UpperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), UpperAscii);
  return text;
}

}  // namespace

FileServices::FileServices(Drive& drive, std::string drive_c, std::string image)
    : drive_(drive), drive_c_(std::move(drive_c)), map_(drive_, drive_c_) {
  facts_.drive_c = drive_c_;
  facts_.image = std::move(image);
}

// drive_ refers to the object own_drive_ holds, and map_ is built from drive_ and drive_c_.
// Members are initialized in the order of their declaration, so the class must declare them in
// this order.
FileServices::FileServices(HostFiles& host, std::string drive_c)
    : own_drive_(std::make_unique<FolderDrive>(host)),
      drive_(*own_drive_),
      drive_c_(std::move(drive_c)),
      map_(drive_, drive_c_) {
  facts_.drive_c = drive_c_;
}

FileServices::~FileServices() { CloseAll(); }

// The cause is copied first because the raised error carries no more than the number.
void FileServices::Fail(HostStatus status) {
  facts_.cause = drive_.LastFailureCause();
  RaiseError(status);
}

// Keys are upper-cased, so c:\a.kbd finds what was read as C:\A.KBD. The pointer leads into
// read_files_ and is good until the next NoteRead.
const FileServices::ReadFile* FileServices::FileRead(const std::string& dos_path) const {
  std::string key = UpperCase(dos_path);
  for (const ReadFile& file : read_files_) {
    if (file.dos_path == key) return &file;
  }
  return nullptr;
}

void FileServices::NoteRead(const std::string& dos_path, const std::string& host_path,
                            const ReadMark& mark) {
  std::string key = UpperCase(dos_path);
  // A path read twice keeps one entry, the mark of its latest read. The key is moved from only
  // after this search has used it.
  std::erase_if(read_files_, [&](const ReadFile& file) { return file.dos_path == key; });
  read_files_.push_back(ReadFile{std::move(key), host_path, mark});
}

Drive::Handle FileServices::OpenReplace(FileFacts::File& facts) {
  Drive::Handle handle = -1;
  // A file read this run is replaced where it was read, and only if it is still that file.
  if (const ReadFile* read = FileRead(facts.dos_path)) {
    facts.host_path = read->host_path;
    facts.existed = true;
    if (HostStatus status = drive_.BeginReplace(read->host_path, &read->mark, &handle);
        status != kHostOk) {
      Fail(status);
    }
    return handle;
  }
  // Not read in this run: a name that resolves with exists false is still kHostOk and starts a new
  // file, while a failed lookup skips BeginReplace and is reported below.
  HostPath resolved;
  HostStatus status = map_.Resolve(facts.dos_path, &resolved);
  facts.host_path = resolved.path;
  facts.existed = resolved.exists;
  if (status == kHostOk) status = drive_.BeginReplace(resolved.path, nullptr, &handle);
  if (status != kHostOk) FailToOpen(status, resolved.path);
  return handle;
}

void FileServices::FailToOpen(HostStatus status, const std::string& host_path) {
  if (status == kFileNotFound || status == kPathNotFound) facts_.missing = host_path;
  if (status == kAccessDenied) {
    // A folder refuses as a read-only file does; only a listing tells them apart.
    std::vector<std::string> names;
    facts_.is_folder = drive_.ListFolder(host_path, &names) == kHostOk;
  }
  Fail(status);
}

// The facts are filled in before each step that can fail, so they already name the host path when
// an error is raised.
Drive::Handle FileServices::OpenOnHost(FileMode mode, FileFacts::File& facts) {
  if (mode == FileMode::kOutput) return OpenReplace(facts);
  HostPath resolved;
  HostStatus found = map_.Resolve(facts.dos_path, &resolved);
  facts.host_path = resolved.path;
  facts.existed = resolved.exists;
  if (found != kHostOk) {
    facts_.missing = resolved.path;
    Fail(found);
  }
  Drive::Handle handle = -1;
  ReadMark mark;
  HostStatus status = kHostOk;
  if (mode == FileMode::kBinary) {
    status = drive_.OpenRead(resolved.path, Drive::Reading::kForUpdate, &handle, &mark);
    // Only a missing file is created; any other refusal stands, and so does a link to nothing.
    if (status == kFileNotFound && drive_.LastFailureCause().kind == FailureCause::Kind::kNone) {
      status = drive_.CreateEmpty(resolved.path, &handle, &mark);
      facts.created = status == kHostOk;
      // The folder's listing is cached by the map; without this note a later lookup would still
      // take the file for missing.
      if (facts.created) map_.NoteCreated(resolved.path);
    }
  } else {
    status = drive_.OpenRead(resolved.path, Drive::Reading::kFile, &handle, &mark);
  }
  if (status != kHostOk) FailToOpen(status, resolved.path);
  // A file just created is noted too, so a later output to this path replaces that very file or is
  // refused.
  NoteRead(facts.dos_path, resolved.path, mark);
  return handle;
}

void FileServices::OpenFile(FileMode mode, int file_number, const ByteString& dos_path) {
  if (file_number < 1 || file_number > kMaxFileNumber) RaiseError(kBadFileNumber);
  if (slots_[file_number]) RaiseError(kFileAlreadyOpen);
  FileFacts::File& facts = facts_.files[file_number];
  // Facts of an earlier file under this number, and of an earlier failure, are cleared before
  // anything can fail, so that they are not taken for this open's.
  facts = FileFacts::File{};
  facts.dos_path = std::string(dos_path.View());
  facts_.last_file = file_number;
  facts_.missing.clear();
  facts_.is_folder = false;
  facts_.cause = {};
  Drive::Handle handle = OpenOnHost(mode, facts);
  // Filled only once the open has succeeded; after a failure the number stays free.
  slots_[file_number].emplace(mode, handle, facts.host_path);
}

FileServices::OpenedFile& FileServices::Opened(int file_number) {
  if (file_number < 1 || file_number > kMaxFileNumber || !slots_[file_number]) {
    RaiseError(kBadFileNumber);
  }
  facts_.last_file = file_number;
  return *slots_[file_number];
}

// The number is checked before the mode, so a file that is not open gives kBadFileNumber and not
// kBadFileMode.
FileServices::OpenedFile& FileServices::Opened(int file_number, FileMode allowed) {
  OpenedFile& file = Opened(file_number);
  if (file.mode != allowed) RaiseError(kBadFileMode);
  return file;
}

std::int64_t FileServices::FileLength(int file_number) {
  std::int64_t size = 0;
  RaiseOnFailure(drive_.Size(Opened(file_number).handle, &size));
  facts_.files[file_number].length = size;
  return size;
}

ByteString FileServices::ReadBytes(int count, int file_number) {
  OpenedFile& file = Opened(file_number, FileMode::kBinary);
  // A negative count must stop here: the cast to std::size_t below would make it a huge one.
  if (count < 0) RaiseError(kIllegalFunctionCall);
  if (count == 0) return ByteString();
  std::string bytes;
  RaiseOnFailure(drive_.Read(file.handle, static_cast<std::size_t>(count), &bytes));
  return ByteString(std::move(bytes));
}

// Takes one line from the buffer, reading ahead and scanning again from the same position while
// the line may go on in bytes not yet read.
ByteString FileServices::ReadLine(int file_number) {
  OpenedFile& file = Opened(file_number, FileMode::kInput);
  for (;;) {
    std::string_view unread = std::string_view(file.buffer).substr(file.position);
    // Once the end-of-file mark has been met, bytes after it are never given out, though they may
    // be in the buffer.
    if (file.ended) unread = {};
    TextLine line = NextTextLine(unread, kMaxLineLength, !file.ended && !file.host_at_end);
    if (line.end == TextLine::kEndOfBytes && !file.ended && !file.host_at_end) {
      ReadAhead(file);
      continue;
    }
    if (line.end == TextLine::kEndOfFileMark) file.ended = true;
    FileFacts::File& facts = facts_.files[file_number];
    facts.end_of_file_mark = file.ended;
    // An empty line ended by a return is a line; no bytes and no return mean the end. A text "ab"
    // closed by the end-of-file mark gives "ab" first, and the next call raises kInputPastEnd.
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
  // Drops what was consumed and keeps the start of an unfinished line, so that a line across two
  // chunks is joined. With 4096 bytes buffered and position 4090, 6 bytes stay and a full later
  // chunk makes 262150.
  file.buffer.erase(0, file.position);
  file.position = 0;
  std::string chunk;
  std::size_t wanted = file.read_before ? kLaterChunk : kFirstChunk;
  file.read_before = true;
  RaiseOnFailure(drive_.Read(file.handle, wanted, &chunk));
  // The host gives fewer bytes than asked only at the end, so no further read is needed.
  file.host_at_end = chunk.size() < wanted;
  file.buffer += chunk;
}

void FileServices::WriteBytes(int file_number, const ByteString& bytes) {
  OpenedFile& file = Opened(file_number, FileMode::kOutput);
  if (bytes.Empty()) return;
  RaiseOnFailure(drive_.Write(file.handle, bytes.View()));
}

// False means one thing, that the file was changed by someone else and the replace was refused;
// other failures are raised. Closing a number that is not open does nothing and gives true.
bool FileServices::CloseFile(int file_number) {
  if (file_number < 1 || file_number > kMaxFileNumber || !slots_[file_number]) return true;
  // The slot is freed first: the drive releases the handle even when closing fails.
  OpenedFile file = std::move(*slots_[file_number]);
  slots_[file_number].reset();
  if (file.mode != FileMode::kOutput) {
    RaiseOnFailure(drive_.Close(file.handle));
    return true;
  }
  ReplaceOutcome outcome = drive_.CommitReplace(file.handle);
  // Collected before the outcome is looked at, since Fail below would leave without noting them.
  NoteLeftovers();
  if (outcome.changed) {
    facts_.changed = file.host_path;
    return false;
  }
  if (outcome.committed != kHostOk) Fail(outcome.committed);
  // Noted and not raised, because the new file is already in place and the close has done its
  // work.
  if (outcome.flushed != kHostOk) {
    facts_.not_flushed = file.host_path;
    facts_.flush_failure = outcome.flushed;
  }
  return true;
}

void FileServices::NoteLeftovers() {
  for (std::string& leftover : drive_.TakeLeftovers()) {
    facts_.staging_left.push_back(std::move(leftover));
  }
}

// An output still open was never committed, so it is abandoned and the old file stands. Emptied
// slots make a second call harmless, as when the destructor follows an explicit one.
void FileServices::CloseAll() {
  // Nothing here raises: it runs at the end of the run, also after a failure.
  for (std::optional<OpenedFile>& slot : slots_) {
    if (!slot) continue;
    if (slot->mode == FileMode::kOutput) {
      drive_.AbandonReplace(slot->handle);
    } else {
      drive_.Close(slot->handle);
    }
    slot.reset();
  }
  // Comes after the loop, as abandoning a replace may itself leave a staging file behind.
  NoteLeftovers();
}

}  // namespace deadkeys
