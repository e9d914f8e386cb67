/*
 * Wraps another host file layer, logging calls with the status they gave and making chosen ones
 * fail, either by number or by kind. Numbers start at 1 and follow the log, so a test can log a
 * good run first and then repeat it, failing one call after another. FailsNow decides about a call
 * before it is logged, and Record logs it and tells the test.
 */
#include "support/faulty_host_files.h"

#include <algorithm>

namespace deadkeys {

const char* HostCallName(HostCall call) {
  // There is no default case, so a compiler can warn about a HostCall without a name; "?" is left
  // for values outside the enumeration.
  switch (call) {
    case HostCall::kListFolder:
      return "ListFolder";
    case HostCall::kOpenFolderOf:
      return "OpenFolderOf";
    case HostCall::kFlushFolder:
      return "FlushFolder";
    case HostCall::kCreateFolder:
      return "CreateFolder";
    case HostCall::kFullPath:
      return "FullPath";
    case HostCall::kInspect:
      return "Inspect";
    case HostCall::kReadLink:
      return "ReadLink";
    case HostCall::kOpenRead:
      return "Open(read)";
    case HostCall::kOpenReadWrite:
      return "Open(read-write)";
    case HostCall::kCreateNew:
      return "Open(create new)";
    case HostCall::kCreateStaging:
      return "Open(create staging)";
    case HostCall::kRename:
      return "Rename";
    case HostCall::kRemove:
      return "Remove";
    case HostCall::kIdentify:
      return "Identify";
    case HostCall::kRead:
      return "Read";
    case HostCall::kWrite:
      return "Write";
    case HostCall::kFlush:
      return "Flush";
    case HostCall::kTakeOwner:
      return "TakeOwner";
    case HostCall::kTakeMode:
      return "TakeMode";
    case HostCall::kClose:
      return "Close";
    case HostCall::kInspectPath:
      return "InspectPath";
    case HostCall::kOpenStream:
      return "OpenStream";
  }
  return "?";
}

FaultyHostFiles::FaultyHostFiles(HostFiles& inner, int failing_call, HostStatus failure)
    : inner_(inner), failing_call_(failing_call), failure_(failure) {}

// The log is kept, so the number still counts from the first call logged: after 5 calls, 6 fails
// the next one, while 5 or less fails none.
void FaultyHostFiles::FailCall(int failing_call, HostStatus failure) {
  failing_call_ = failing_call;
  failure_ = failure;
}

int FaultyHostFiles::CallsOf(HostCall what) const {
  // Failed calls count as well, since they are logged too.
  return static_cast<int>(std::count_if(log_.begin(), log_.end(),
                                        [what](const Call& call) { return call.what == what; }));
}

std::optional<HostCall> FaultyHostFiles::FailedCall() const {
  // Set only for a call failed by its number, not for one failed by its kind. The index is noted
  // before the entry is logged, so this may be asked only once that call has been recorded.
  if (!failed_index_) return std::nullopt;
  return log_[*failed_index_].what;
}

bool FaultyHostFiles::Committed() const {
  // A rename made to fail is logged with its failure and does not count. Whichever names it had,
  // one successful rename is enough.
  return std::any_of(log_.begin(), log_.end(), [](const Call& call) {
    return call.what == HostCall::kRename && call.status == kHostOk;
  });
}

HostStatus FaultyHostFiles::FailsNow(HostCall what) {
  // The coming call is not in the log yet, hence the + 1: with 2 calls logged and failing_call_ 3,
  // this call fails and index 2 is noted, where its entry will stand. That holds only if exactly
  // one Record follows. The number goes before the kind, and 0 means that no failure is wanted.
  if (static_cast<int>(log_.size()) + 1 == failing_call_) {
    failed_index_ = log_.size();
    return failure_;
  }
  auto always = always_failing_.find(what);
  return always == always_failing_.end() ? 0 : always->second;
}

HostStatus FaultyHostFiles::Record(HostCall what, HostStatus status) {
  log_.push_back(Call{what, status});
  // Comes after the entry is added, so the callback finds this call in the log and its effect in
  // the files. ApplyRun relies on that to see which call put the new layout in place.
  if (after_call) after_call(Calls());
  return status;
}

HostStatus FaultyHostFiles::ListFolder(const std::string& folder, std::vector<std::string>* names) {
  // The lambda leaves it to Guarded whether and when the inner call runs. It holds the arguments
  // by reference, so it must not be kept beyond this call; the same goes for the methods below.
  return Guarded(HostCall::kListFolder, [&] { return inner_.ListFolder(folder, names); });
}

HostStatus FaultyHostFiles::OpenFolderOf(const std::string& path, Handle* folder,
                                         std::string* name) {
  return Guarded(HostCall::kOpenFolderOf, [&] { return inner_.OpenFolderOf(path, folder, name); });
}

HostStatus FaultyHostFiles::FlushFolder(Handle folder) {
  return Guarded(HostCall::kFlushFolder, [&] { return inner_.FlushFolder(folder); });
}

HostStatus FaultyHostFiles::CreateFolder(Handle folder, const std::string& name) {
  return Guarded(HostCall::kCreateFolder, [&] { return inner_.CreateFolder(folder, name); });
}

HostStatus FaultyHostFiles::FullPath(const std::string& path, std::string* full) {
  return Guarded(HostCall::kFullPath, [&] { return inner_.FullPath(path, full); });
}

HostStatus FaultyHostFiles::Inspect(Handle folder, const std::string& name, HostEntry* entry) {
  return Guarded(HostCall::kInspect, [&] { return inner_.Inspect(folder, name, entry); });
}

HostStatus FaultyHostFiles::ReadLink(Handle folder, const std::string& name, std::string* target) {
  return Guarded(HostCall::kReadLink, [&] { return inner_.ReadLink(folder, name, target); });
}

HostStatus FaultyHostFiles::Open(Handle folder, const std::string& name, Opening how,
                                 Handle* file) {
  // Each way of opening is logged as a kind of its own, so a test can fail the creation of a
  // staging file while opening for reading still works.
  HostCall what = HostCall::kOpenRead;
  switch (how) {
    case Opening::kRead:
      break;
    case Opening::kReadWrite:
      what = HostCall::kOpenReadWrite;
      break;
    case Opening::kCreateNew:
      what = HostCall::kCreateNew;
      break;
    case Opening::kCreateStaging:
      what = HostCall::kCreateStaging;
      break;
  }
  return Guarded(what, [&] { return inner_.Open(folder, name, how, file); });
}

HostStatus FaultyHostFiles::Rename(Handle folder, const std::string& from, const std::string& to) {
  return Guarded(HostCall::kRename, [&] { return inner_.Rename(folder, from, to); });
}

HostStatus FaultyHostFiles::Remove(Handle folder, const std::string& name) {
  return Guarded(HostCall::kRemove, [&] { return inner_.Remove(folder, name); });
}

HostStatus FaultyHostFiles::Identify(Handle file, HostEntry* entry) {
  return Guarded(HostCall::kIdentify, [&] { return inner_.Identify(file, entry); });
}

HostStatus FaultyHostFiles::Read(Handle file, std::size_t max_bytes, std::string* bytes) {
  return Guarded(HostCall::kRead, [&] { return inner_.Read(file, max_bytes, bytes); });
}

HostStatus FaultyHostFiles::Write(Handle file, std::string_view bytes) {
  return Guarded(HostCall::kWrite, [&] { return inner_.Write(file, bytes); });
}

HostStatus FaultyHostFiles::Flush(Handle file) {
  return Guarded(HostCall::kFlush, [&] { return inner_.Flush(file); });
}

HostStatus FaultyHostFiles::TakeOwner(Handle file, const HostEntry& old) {
  return Guarded(HostCall::kTakeOwner, [&] { return inner_.TakeOwner(file, old); });
}

HostStatus FaultyHostFiles::TakeMode(Handle file, const HostEntry* old) {
  // A null old is handed on as it is; nothing here looks into it.
  return Guarded(HostCall::kTakeMode, [&] { return inner_.TakeMode(file, old); });
}

HostStatus FaultyHostFiles::Close(Handle handle) {
  // Close does not go through Guarded: the inner handle is closed even when a failure is to be
  // reported, or each such test would leave it open. FailsNow must come before Record, which moves
  // the count on. A wanted failure hides the inner status.
  HostStatus failure = FailsNow(HostCall::kClose);
  HostStatus status = inner_.Close(handle);
  return Record(HostCall::kClose, failure != 0 ? failure : status);
}

HostStatus FaultyHostFiles::InspectPath(const std::string& path, HostEntry* entry) {
  // Logged apart from Inspect, so CallsOf(HostCall::kInspect) leaves out the entries looked up by
  // path.
  return Guarded(HostCall::kInspectPath, [&] { return inner_.InspectPath(path, entry); });
}

HostStatus FaultyHostFiles::OpenStream(const std::string& path, Handle* file) {
  return Guarded(HostCall::kOpenStream, [&] { return inner_.OpenStream(path, file); });
}

}  // namespace deadkeys
