// A host file layer for tests that wraps another one, counts and logs every call, and makes one
// chosen call fail with a chosen error number.
//
// A failed call leaves things as the real failure would: opens, creations, reads and writes
// do nothing; Close, CommitStaging and DiscardStaging still release the handle (a failed
// commit discards the staging file, so the target keeps its old bytes); SyncFolder runs after
// the rename, so a failure there comes with the new bytes already in place.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "services/host/host_files.h"

namespace deadkeys {

enum class HostCall {
  kListFolder,
  kOpenReadWrite,
  kOpenRead,
  kCreateEmpty,
  kSize,
  kRead,
  kClose,
  kCreateStaging,
  kWrite,
  kCommitStaging,
  kSyncFolder,
  kDiscardStaging,
};

const char* HostCallName(HostCall call);

class FaultyHostFiles : public HostFiles {
 public:
  struct Call {
    HostCall what;
    HostStatus status;  // what the caller was told
  };

  // failing_call counts every call from 1; 0 fails none.
  explicit FaultyHostFiles(HostFiles& inner, int failing_call = 0, HostStatus failure = 51);

  void FailCall(int failing_call, HostStatus failure);
  int Calls() const { return static_cast<int>(log_.size()); }
  int CallsOf(HostCall what) const;
  const std::vector<Call>& Log() const { return log_; }
  // The call that was made to fail, once it has come.
  std::optional<HostCall> FailedCall() const;
  // Whether a staging file was renamed over its target at some point.
  bool Committed() const;
  // Told the number of each call (from 1) once it has been made, before its caller sees the
  // outcome: a way to make something happen between two host calls.
  std::function<void(int call)> after_call;

  HostStatus ListFolder(const std::string& folder, std::vector<std::string>* names) override;
  HostStatus OpenReadWrite(const std::string& path, Handle* handle) override;
  HostStatus OpenRead(const std::string& path, Handle* handle) override;
  HostStatus CreateEmpty(const std::string& path, Handle* handle) override;
  HostStatus Size(Handle handle, std::int64_t* size) override;
  HostStatus Read(Handle handle, std::size_t max_bytes, std::string* bytes) override;
  HostStatus Close(Handle handle) override;
  HostStatus CreateStaging(const std::string& target, Handle* handle) override;
  HostStatus Write(Handle handle, std::string_view bytes) override;
  HostStatus CommitStaging(Handle handle) override;
  HostStatus SyncFolder(const std::string& target) override;
  HostStatus DiscardStaging(Handle handle) override;
  std::vector<std::string> TakeLeftovers() override { return inner_.TakeLeftovers(); }

 private:
  // Counts the call; true when it is the one to fail.
  bool FailsNow();
  HostStatus Record(HostCall what, HostStatus status);
  // For calls that do nothing when they fail.
  template <typename Step>
  HostStatus Guarded(HostCall what, Step step) {
    return Record(what, FailsNow() ? failure_ : step());
  }

  HostFiles& inner_;
  int failing_call_;
  HostStatus failure_;
  std::optional<std::size_t> failed_index_;
  std::vector<Call> log_;
};

}  // namespace deadkeys
