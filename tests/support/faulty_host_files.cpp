#include "support/faulty_host_files.h"

#include <algorithm>

namespace deadkeys {

const char* HostCallName(HostCall call) {
  switch (call) {
    case HostCall::kListFolder:
      return "ListFolder";
    case HostCall::kOpenReadWrite:
      return "OpenReadWrite";
    case HostCall::kOpenRead:
      return "OpenRead";
    case HostCall::kCreateEmpty:
      return "CreateEmpty";
    case HostCall::kSize:
      return "Size";
    case HostCall::kRead:
      return "Read";
    case HostCall::kClose:
      return "Close";
    case HostCall::kCreateStaging:
      return "CreateStaging";
    case HostCall::kWrite:
      return "Write";
    case HostCall::kCommitStaging:
      return "CommitStaging";
    case HostCall::kSyncFolder:
      return "SyncFolder";
    case HostCall::kDiscardStaging:
      return "DiscardStaging";
  }
  return "?";
}

FaultyHostFiles::FaultyHostFiles(HostFiles& inner, int failing_call, HostStatus failure)
    : inner_(inner), failing_call_(failing_call), failure_(failure) {}

void FaultyHostFiles::FailCall(int failing_call, HostStatus failure) {
  failing_call_ = failing_call;
  failure_ = failure;
}

int FaultyHostFiles::CallsOf(HostCall what) const {
  return static_cast<int>(std::count_if(log_.begin(), log_.end(),
                                        [what](const Call& call) { return call.what == what; }));
}

std::optional<HostCall> FaultyHostFiles::FailedCall() const {
  if (!failed_index_) return std::nullopt;
  return log_[*failed_index_].what;
}

bool FaultyHostFiles::Committed() const {
  return std::any_of(log_.begin(), log_.end(), [](const Call& call) {
    return call.what == HostCall::kCommitStaging && call.status == kHostOk;
  });
}

bool FaultyHostFiles::FailsNow() {
  if (static_cast<int>(log_.size()) + 1 != failing_call_) return false;
  failed_index_ = log_.size();
  return true;
}

HostStatus FaultyHostFiles::Record(HostCall what, HostStatus status) {
  log_.push_back(Call{what, status});
  if (after_call) after_call(Calls());
  return status;
}

HostStatus FaultyHostFiles::ListFolder(const std::string& folder, std::vector<std::string>* names) {
  return Guarded(HostCall::kListFolder, [&] { return inner_.ListFolder(folder, names); });
}

HostStatus FaultyHostFiles::OpenReadWrite(const std::string& path, Handle* handle) {
  return Guarded(HostCall::kOpenReadWrite, [&] { return inner_.OpenReadWrite(path, handle); });
}

HostStatus FaultyHostFiles::OpenRead(const std::string& path, Handle* handle) {
  return Guarded(HostCall::kOpenRead, [&] { return inner_.OpenRead(path, handle); });
}

HostStatus FaultyHostFiles::CreateEmpty(const std::string& path, Handle* handle) {
  return Guarded(HostCall::kCreateEmpty, [&] { return inner_.CreateEmpty(path, handle); });
}

HostStatus FaultyHostFiles::Size(Handle handle, std::int64_t* size) {
  return Guarded(HostCall::kSize, [&] { return inner_.Size(handle, size); });
}

HostStatus FaultyHostFiles::Read(Handle handle, std::size_t max_bytes, std::string* bytes) {
  return Guarded(HostCall::kRead, [&] { return inner_.Read(handle, max_bytes, bytes); });
}

HostStatus FaultyHostFiles::CreateStaging(const std::string& target, Handle* handle) {
  return Guarded(HostCall::kCreateStaging, [&] { return inner_.CreateStaging(target, handle); });
}

HostStatus FaultyHostFiles::Write(Handle handle, std::string_view bytes) {
  return Guarded(HostCall::kWrite, [&] { return inner_.Write(handle, bytes); });
}

HostStatus FaultyHostFiles::SyncFolder(const std::string& target) {
  return Guarded(HostCall::kSyncFolder, [&] { return inner_.SyncFolder(target); });
}

HostStatus FaultyHostFiles::Close(Handle handle) {
  bool fails = FailsNow();
  HostStatus status = inner_.Close(handle);
  return Record(HostCall::kClose, fails ? failure_ : status);
}

HostStatus FaultyHostFiles::CommitStaging(Handle handle) {
  if (FailsNow()) {
    inner_.DiscardStaging(handle);
    return Record(HostCall::kCommitStaging, failure_);
  }
  return Record(HostCall::kCommitStaging, inner_.CommitStaging(handle));
}

HostStatus FaultyHostFiles::DiscardStaging(Handle handle) {
  bool fails = FailsNow();
  HostStatus status = inner_.DiscardStaging(handle);
  return Record(HostCall::kDiscardStaging, fails ? failure_ : status);
}

}  // namespace deadkeys
