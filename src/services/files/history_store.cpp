/*
 * Records rewrites in a store folder: one index of entry lines for each file, and copies of old
 * bytes named by their SHA-256, which entries of several files may share. Keep makes the folder,
 * puts the copy in place and then the index that names it, and fills a KeptEntry from which
 * Withdraw can take the entry out again. Entries and OldBytes read the two back. Files are written
 * through the drive's replace, and an index read earlier is passed with its mark, so that a change
 * by another run refuses the write. Before a copy that other entries may share is removed, Named
 * searches the indexes.
 */
#include "services/files/history_store.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "services/files/file_notices.h"
#include "services/text/error.h"
#include "services/text/hex.h"
#include "services/text/sha256.h"

namespace deadkeys {

namespace {

constexpr std::string_view kFormatLine = "deadkeys history 1";
constexpr std::string_view kIndexSuffix = ".history";
constexpr std::string_view kOldSuffix = ".old";
constexpr int kDeepestFolder = 64;  // folders made above the store, at most

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The folder above path; empty when there is none.
std::string ParentPath(std::string path) {
  while (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
  std::size_t cut = path.find_last_of("/\\");
  if (cut == std::string::npos) return "";
  // "/a" has "/" above it, but "/" has nothing above, and that empty result stops MakeFolder's
  // climb.
  if (cut == 0) return path.size() > 1 ? "/" : "";
  return path.substr(0, cut);
}

// A name or a program on one line of a history: control bytes and '%' as %HH.
std::string Escaped(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    // A line break in a name would split its line in two. '%' is written as %25, so that Unescaped
    // can tell it from the start of an escape.
    if (byte < 0x20 || byte == 0x7F || c == '%') {
      escaped += '%';
      AppendHexDigits(escaped, byte);
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string Unescaped(std::string_view text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two hex digits after the '%'. Anything else, such as "%zz" or a "%4" that
    // ends the text, is kept as it stands.
    int high = i + 2 < text.size() && text[i] == '%' ? HexDigitValue(text[i + 1]) : -1;
    int low = high >= 0 ? HexDigitValue(text[i + 2]) : -1;
    if (low >= 0) {
      plain += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      plain += text[i];
    }
  }
  return plain;
}

// The program comes last because it may hold blanks, which Escaped leaves alone. Withdraw finds an
// entry by this exact text, so the same entry must give the same line each time.
std::string EntryLine(const HistoryEntry& entry) {
  return std::to_string(entry.time) + " " + entry.old_digest + " " + entry.new_digest + " " +
         std::to_string(entry.entries_before) + " " + std::to_string(entry.entries_after) + " " +
         Escaped(entry.program);
}

// Digests read from an index become file names in the store, so only the 64 lower-case hex digits
// of a SHA-256 are accepted.
bool IsDigest(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// The whole field must be the number: "12x", an empty field and a value too large for the type all
// fail.
template <typename Number>
bool ParseNumber(std::string_view text, Number* value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return error == std::errc() && end == text.data() + text.size();
}

// An entry's line; none for a line that is not one (it is then passed over).
std::optional<HistoryEntry> ParseEntry(std::string_view line) {
  // Five fields are cut off at single blanks and what remains is the program, so "my tool" stays
  // whole. Two blanks in a row make an empty field, which fails the checks below.
  std::string_view fields[5];
  for (std::string_view& field : fields) {
    std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    field = line.substr(0, blank);
    line.remove_prefix(blank + 1);
  }
  HistoryEntry entry;
  if (!ParseNumber(fields[0], &entry.time) || !IsDigest(fields[1]) || !IsDigest(fields[2]) ||
      !ParseNumber(fields[3], &entry.entries_before) ||
      !ParseNumber(fields[4], &entry.entries_after)) {
    return std::nullopt;
  }
  entry.old_digest = fields[1];
  entry.new_digest = fields[2];
  entry.program = Unescaped(line);
  return entry;
}

std::string Text(const std::string& header, const std::vector<std::string>& lines) {
  std::string text = header;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The views point into text, which must outlive them. A line break at the very end adds no empty
// line after it, and a last line without one is still returned.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

// In an image, root "/mnt/c" and path "/mnt/c/x.txt" give "/x.txt". Without an image the path is
// kept whole.
HistoryFile HistoryFileOnDrive(const std::string& image, const std::string& root,
                               const std::string& path) {
  if (image.empty()) return HistoryFile{"", path};
  // Below the root, so that the image named another way finds the same file in it.
  return HistoryFile{image, path.starts_with(root) ? path.substr(root.size()) : path};
}

// An entry is written before its rewrite is known to succeed, so the file's bytes afterwards
// decide. When the old and new digests are equal they cannot tell, and the answer is false.
bool NeverCommitted(const HistoryEntry& entry, const std::string& digest_after) {
  return digest_after != entry.new_digest && digest_after == entry.old_digest;
}

HistoryStore::HistoryStore(HostFiles& host, std::string folder)
    : host_(host), drive_(host, FolderDrive::Links::kRefused), folder_(std::move(folder)) {
  // Names in the store are joined as the folder's own path is spelt.
  separator_ = folder_.find('\\') != std::string::npos && folder_.find('/') == std::string::npos
                   ? '\\'
                   : '/';
}

std::string HistoryStore::PathOf(const std::string& name) const {
  return folder_ + separator_ + name;
}

// Call this before the next operation on the drive, which may clear the cause. Leftovers are taken
// from the drive's list, so each is told in one message.
std::string HistoryStore::Failure(const std::string& name, HostStatus status) {
  FailureCause cause = drive_.LastFailureCause();
  std::string why = cause.kind != FailureCause::Kind::kNone ? "it is " + CauseWording(cause)
                                                            : ErrorMeaning(status);
  std::string failure = "cannot write " + PathOf(name) + " (" + why + ")";
  for (const std::string& leftover : drive_.TakeLeftovers()) {
    failure += "; " + StagingFileLeft(leftover);
  }
  return failure;
}

// Only success is remembered: after a failure the next call tries again.
std::optional<std::string> HistoryStore::Ready() {
  if (ready_) return std::nullopt;
  if (std::optional<std::string> problem = MakeFolder(folder_, 0)) return problem;
  ready_ = true;
  return std::nullopt;
}

// Climbs until a folder above can be opened, then makes the missing ones on the way back. With
// /home/u present and .local missing, a store at /home/u/.local/state/deadkeys makes .local first,
// then state, then deadkeys.
std::optional<std::string> HistoryStore::MakeFolder(const std::string& path, int depth) {
  auto cannot = [&](const std::string& why) {
    return "cannot make the history's folder " + folder_ + ": " + why;
  };
  auto failed = [&](HostStatus status) {
    return cannot((path == folder_ ? "" : path + ": ") + ErrorMeaning(status));
  };
  HostFiles::Handle parent = -1;
  std::string name;
  HostStatus status = host_.OpenFolderOf(path, &parent, &name);
  if (status == kFileNotFound || status == kPathNotFound) {
    // The folder above is missing (or is no folder, which making it tells).
    std::string above = ParentPath(path);
    if (above.empty() || depth == kDeepestFolder) return failed(status);
    if (std::optional<std::string> problem = MakeFolder(above, depth + 1)) return problem;
    status = host_.OpenFolderOf(path, &parent, &name);
  }
  if (status != kHostOk) return failed(status);
  HostEntry entry;
  status = host_.Inspect(parent, name, &entry);
  if (status == kHostOk && entry.kind == HostEntry::Kind::kMissing) {
    status = host_.CreateFolder(parent, name);
    // Made meanwhile by another run: what stands there now is looked at below.
    if (status == kFileExists) status = kHostOk;
    // Inspected again, since the entry still says missing. This also shows what another run may
    // have put there.
    if (status == kHostOk) status = host_.Inspect(parent, name, &entry);
  }
  // The parent is closed before the result is judged, so that the returns below leave no handle
  // open.
  HostStatus closed = host_.Close(parent);
  if (status == kHostOk) status = closed;
  if (status != kHostOk) return failed(status);
  if (entry.kind == HostEntry::Kind::kLink && path != folder_) {
    // A link on the way is the user's own arrangement; only the store itself must be a folder.
    HostEntry followed;
    status = host_.InspectPath(path, &followed);
    if (status != kHostOk) return failed(status);
    entry.kind = followed.kind;
  }
  switch (entry.kind) {
    case HostEntry::Kind::kFolder:
      return std::nullopt;
    case HostEntry::Kind::kLink:
      return cannot(path +
                    " is a symbolic link, and the history follows no link: make it a folder");
    case HostEntry::Kind::kMissing:
      return cannot(path + " could not be made");
    default:
      return cannot(path + " is a file where a folder should be: move it away");
  }
}

std::optional<std::string> HistoryStore::IndexOf(const HistoryFile& file, std::string* name,
                                                 std::string* header) {
  // The host's full paths, so that any spelling of the file (or of its image) finds the same.
  std::string host_path = file.drive.empty() ? file.path : file.drive;
  std::string full;
  if (HostStatus status = host_.FullPath(host_path, &full); status != kHostOk) {
    return "cannot tell the full path of " + host_path + " (" + ErrorMeaning(status) + ")";
  }
  // For a file in an image, the image gets the full path and the file keeps its path inside it.
  // The line break between the two in the hash matters: without it, drive "/a" with path "/b/c"
  // and drive "/a/b" with path "/c" would share one index.
  std::string drive = file.drive.empty() ? "" : full;
  std::string path = file.drive.empty() ? full : file.path;
  *name = Sha256Hex(drive + '\n' + path) + std::string(kIndexSuffix);
  *header =
      std::string(kFormatLine) + "\ndrive " + Escaped(drive) + "\npath " + Escaped(path) + "\n";
  return std::nullopt;
}

HostStatus HistoryStore::ReadFile(const std::string& name, std::string* bytes, ReadMark* mark) {
  Drive::Handle handle = -1;
  if (HostStatus status = drive_.OpenRead(PathOf(name), Drive::Reading::kFile, &handle, mark);
      status != kHostOk) {
    return status;
  }
  bytes->clear();
  // The handle is closed whether or not the reading worked, and the reading's failure is the one
  // reported. After a failure bytes may hold only part of the file.
  HostStatus status = ReadInChunks(drive_, handle, bytes);
  HostStatus closed = drive_.Close(handle);
  return status != kHostOk ? status : closed;
}

std::optional<std::string> HistoryStore::ReadIndex(const std::string& name, Index* index) {
  std::string text;
  *index = Index{};
  HostStatus status = ReadFile(name, &text, &index->read);
  // A file that is simply absent means an empty history, not a failure. existed stays false, which
  // tells Keep to create the index.
  if (status == kFileNotFound && drive_.LastFailureCause().kind == FailureCause::Kind::kNone) {
    return std::nullopt;
  }
  if (status != kHostOk) {
    FailureCause cause = drive_.LastFailureCause();
    return "cannot read " + PathOf(name) + " (" +
           (cause.kind != FailureCause::Kind::kNone ? "it is " + CauseWording(cause)
                                                    : std::string(ErrorMeaning(status))) +
           ")";
  }
  index->existed = true;
  std::vector<std::string_view> lines = Lines(text);
  // Keep and Withdraw stop on this problem, so a file with another first line is never
  // overwritten.
  if (lines.empty() || lines.front() != kFormatLine) {
    return PathOf(name) + " is not a history this program wrote: move it away";
  }
  // The lines that name the file, then the entries.
  for (std::string_view line : lines) {
    if (line == kFormatLine || line.starts_with("drive ") || line.starts_with("path ")) {
      index->header += std::string(line) + "\n";
    } else if (!line.empty()) {
      // Lines are kept as text without being parsed, so one that ParseEntry does not understand is
      // written back unchanged until it is dropped for age.
      index->lines.emplace_back(line);
    }
  }
  return std::nullopt;
}

std::optional<std::string> HistoryStore::WriteFile(const std::string& name, std::string_view bytes,
                                                   const ReadMark* read, bool* placed) {
  // placed answers a different question from the result: whether the new file now stands under its
  // name. It can be true beside a problem, when the rename worked but the flush after it did not.
  if (placed) *placed = false;
  Drive::Handle handle = -1;
  HostStatus status = drive_.BeginReplace(PathOf(name), read, &handle);
  if (status != kHostOk) return Failure(name, status);
  status = drive_.Write(handle, bytes);
  if (status != kHostOk) {
    // Abandoned before Failure is called, so that a staging file which could not be removed is
    // named in the message.
    drive_.AbandonReplace(handle);
    return Failure(name, status);
  }
  ReplaceOutcome outcome = drive_.CommitReplace(handle);
  if (outcome.changed) {
    return "cannot write " + PathOf(name) + ": another program changed it meanwhile";
  }
  // Only a flushed folder keeps the file through a crash, which is what the copy is for.
  if (outcome.committed != kHostOk) return Failure(name, outcome.committed);
  if (placed) *placed = true;
  if (outcome.flushed != kHostOk) return Failure(name, outcome.flushed);
  return std::nullopt;
}

HostStatus HistoryStore::Remove(const std::string& name) {
  HostFiles::Handle folder = -1;
  std::string leaf;
  if (HostStatus status = host_.OpenFolderOf(PathOf(name), &folder, &leaf); status != kHostOk) {
    return status;
  }
  HostStatus status = host_.Remove(folder, leaf);
  host_.Close(folder);
  return status;
}

// A failure here reads as absent. Keep then tries to write the copy, and that attempt reports what
// is wrong.
bool HistoryStore::Exists(const std::string& name) {
  HostFiles::Handle folder = -1;
  std::string leaf;
  if (host_.OpenFolderOf(PathOf(name), &folder, &leaf) != kHostOk) return false;
  HostEntry entry;
  HostStatus status = host_.Inspect(folder, leaf, &entry);
  host_.Close(folder);
  return status == kHostOk && entry.kind == HostEntry::Kind::kFile;
}

bool HistoryStore::Named(const std::string& digest) {
  std::vector<std::string> names;
  // When the store cannot be looked through, the bytes stay: a copy too many is no loss.
  if (host_.ListFolder(folder_, &names) != kHostOk) return true;
  for (const std::string& name : names) {
    if (!name.ends_with(kIndexSuffix)) continue;
    Index index;
    // An index that cannot be read might name the digest, so the answer is again yes.
    if (ReadIndex(name, &index)) return true;
    for (const std::string& line : index.lines) {
      std::optional<HistoryEntry> entry = ParseEntry(line);
      if (entry && entry->old_digest == digest) return true;
    }
  }
  return false;
}

std::optional<std::string> HistoryStore::Keep(const HistoryFile& file, const HistoryEntry& entry,
                                              std::string_view old_bytes, KeptEntry* kept) {
  *kept = KeptEntry{};
  if (std::optional<std::string> problem = Ready()) return problem;
  std::string header;
  if (std::optional<std::string> problem = IndexOf(file, &kept->index, &header)) return problem;
  Index index;
  if (std::optional<std::string> problem = ReadIndex(kept->index, &index)) return problem;
  // Taken before the new line is added and old ones are dropped, so that a failed write can put
  // back exactly these.
  std::vector<std::string> before = index.lines;
  kept->made_index = !index.existed;

  std::string old_name = entry.old_digest + std::string(kOldSuffix);
  // Equal bytes have the same name, so a copy already there is used again. old_file then stays
  // empty, which tells the undo steps that the copy is not theirs to remove.
  if (!Exists(old_name)) {
    bool placed = false;
    // The copy goes in before the index, so that an entry is not written for bytes that could not
    // be kept.
    if (std::optional<std::string> problem = WriteFile(old_name, old_bytes, nullptr, &placed)) {
      if (placed) Remove(old_name);
      return problem;
    }
    kept->old_file = old_name;
  }
  kept->line = EntryLine(entry);
  index.lines.push_back(kept->line);
  std::vector<std::string> dropped;
  // New lines go at the end, so the first is the oldest. Only the digests are noted here: the
  // copies must stay until the shorter index is in place, as a failed write brings their entries
  // back.
  while (index.lines.size() > kEntriesKept) {
    if (std::optional<HistoryEntry> oldest = ParseEntry(index.lines.front())) {
      dropped.push_back(oldest->old_digest);
    }
    index.lines.erase(index.lines.begin());
  }
  // Without a mark the replace expects what it finds at its start. With one, the index must still
  // be the file that was read, or another run's entry would be lost.
  const ReadMark* read = index.existed ? &index.read : nullptr;
  bool placed = false;
  if (std::optional<std::string> problem =
          WriteFile(kept->index, Text(header, index.lines), read, &placed)) {
    // What went in is taken back, so that no entry stands for a rewrite that does not happen;
    // what did not go in was never this run's to touch.
    if (placed && kept->made_index) {
      Remove(kept->index);
    } else if (placed) {
      // No mark is passed, because index.read describes the file this call has just replaced and
      // would no longer match. The result is ignored, as the first problem is the one to report.
      WriteFile(kept->index, Text(header, before));
    }
    // Another run's entry may name the same bytes, which it found kept.
    if (!kept->old_file.empty() && !Named(entry.old_digest)) Remove(kept->old_file);
    return problem;
  }
  for (const std::string& digest : dropped) {
    // The dropped lines are gone from the index by now, so Named finds a digest only where another
    // entry still needs its copy.
    if (digest != entry.old_digest && !Named(digest)) Remove(digest + std::string(kOldSuffix));
  }
  return std::nullopt;
}

// The index is read afresh, since other runs may have added entries after Keep. Entries that Keep
// dropped to make room do not come back.
void HistoryStore::Withdraw(const KeptEntry& kept) {
  if (kept.index.empty()) return;
  Index index;
  if (ReadIndex(kept.index, &index)) return;
  // Searched from the end, so that of two identical lines the later one goes.
  auto line = std::find(index.lines.rbegin(), index.lines.rend(), kept.line);
  if (line == index.lines.rend()) return;
  // A reverse iterator's base lies one past its element, hence the step. With lines A, B, B the
  // search stops at index 2, where base alone would give 3.
  index.lines.erase(std::next(line).base());
  std::optional<HistoryEntry> entry = ParseEntry(kept.line);
  // The index is removed only when this entry's Keep made it and nothing else has been added.
  // Otherwise it is rewritten, even if just the header is left.
  if (index.lines.empty() && kept.made_index) {
    Remove(kept.index);
  } else {
    WriteFile(kept.index, Text(index.header, index.lines), &index.read);
  }
  // Named reads the indexes from the store again. If the rewrite above was refused, the entry is
  // still there and its copy stays.
  if (!kept.old_file.empty() && entry && !Named(entry->old_digest)) Remove(kept.old_file);
}

// Does not call Ready, so asking for a history makes no folder. The entries come oldest first, and
// a file without an index gives none and no problem.
std::optional<std::string> HistoryStore::Entries(const HistoryFile& file,
                                                 std::vector<HistoryEntry>* entries) {
  entries->clear();
  std::string name, header;
  if (std::optional<std::string> problem = IndexOf(file, &name, &header)) return problem;
  Index index;
  if (std::optional<std::string> problem = ReadIndex(name, &index)) return problem;
  for (const std::string& line : index.lines) {
    if (std::optional<HistoryEntry> entry = ParseEntry(line)) entries->push_back(*entry);
  }
  return std::nullopt;
}

std::optional<std::string> HistoryStore::OldBytes(const HistoryEntry& entry, std::string* bytes) {
  std::string name = entry.old_digest + std::string(kOldSuffix);
  if (HostStatus status = ReadFile(name, bytes); status != kHostOk) {
    return "the copy " + PathOf(name) + " cannot be read (" + ErrorMeaning(status) + ")";
  }
  // The copy's name is the digest of its bytes, so damage shows without any other record. bytes is
  // filled even then, so use it only when no problem is returned.
  if (Sha256Hex(*bytes) != entry.old_digest) {
    return "the copy " + PathOf(name) + " is damaged: its bytes are not those that were kept";
  }
  return std::nullopt;
}

}  // namespace deadkeys
