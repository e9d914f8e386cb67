// A host file layer for tests that wraps another one, counts and logs every call, and makes one
// chosen call fail with a chosen error number.
//
// A failed call leaves things as the real failure would: it does nothing, except Close, which
// still releases the handle. So a failed rename leaves the staging file for the folder drive
// to remove, and a failed flush of the folder comes after the rename, with the new bytes
// already in place.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "services/host/host_files.h"

namespace deadkeys {

enum class HostCall {
  kListFolder,
  kOpenFolderOf,
  kFlushFolder,
  kCreateFolder,
  kFullPath,
  kInspect,
  kReadLink,
  kOpenRead,
  kOpenReadWrite,
  kCreateNew,
  kCreateStaging,
  kRename,
  kRemove,
  kIdentify,
  kRead,
  kWrite,
  kFlush,
  kTakeOwner,
  kTakeMode,
  kClose,
  kInspectPath,
  kOpenStream,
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
  // Every call of this kind fails from now on, besides the one counted.
  void FailEvery(HostCall what, HostStatus failure) { always_failing_[what] = failure; }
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
  HostStatus OpenFolderOf(const std::string& path, Handle* folder, std::string* name) override;
  HostStatus FlushFolder(Handle folder) override;
  HostStatus CreateFolder(Handle folder, const std::string& name) override;
  HostStatus FullPath(const std::string& path, std::string* full) override;
  HostStatus Inspect(Handle folder, const std::string& name, HostEntry* entry) override;
  HostStatus ReadLink(Handle folder, const std::string& name, std::string* target) override;
  HostStatus Open(Handle folder, const std::string& name, Opening how, Handle* file) override;
  HostStatus Rename(Handle folder, const std::string& from, const std::string& to) override;
  HostStatus Remove(Handle folder, const std::string& name) override;
  HostStatus Identify(Handle file, HostEntry* entry) override;
  HostStatus Read(Handle file, std::size_t max_bytes, std::string* bytes) override;
  HostStatus Write(Handle file, std::string_view bytes) override;
  HostStatus Flush(Handle file) override;
  HostStatus TakeOwner(Handle file, const HostEntry& old) override;
  HostStatus TakeMode(Handle file, const HostEntry* old) override;
  HostStatus Close(Handle handle) override;
  HostStatus InspectPath(const std::string& path, HostEntry* entry) override;
  HostStatus OpenStream(const std::string& path, Handle* file) override;
  std::optional<HostStatus> WriteToDevice(const std::string& path,
                                          std::string_view bytes) override {
    return inner_.WriteToDevice(path, bytes);
  }

 private:
  // Counts the call; the failure to report when it is one to fail, else 0.
  HostStatus FailsNow(HostCall what);
  HostStatus Record(HostCall what, HostStatus status);
  // For calls that do nothing when they fail.
  template <typename Step>
  HostStatus Guarded(HostCall what, Step step) {
    HostStatus failure = FailsNow(what);
    return Record(what, failure != 0 ? failure : step());
  }

  HostFiles& inner_;
  int failing_call_;
  HostStatus failure_;
  std::map<HostCall, HostStatus> always_failing_;
  std::optional<std::size_t> failed_index_;
  std::vector<Call> log_;
};

}  // namespace deadkeys
