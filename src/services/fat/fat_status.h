// How the FAT layer reports a failure: the error number a folder would give for it, and an
// English reason that says what is wrong, for the explanation on standard error.
#pragma once

#include <string>
#include <utility>

#include "services/host/host_files.h"

namespace deadkeys {

struct FatStatus {
  HostStatus status = kHostOk;
  std::string reason;  // empty on success

  bool ok() const { return status == kHostOk; }
};

inline FatStatus FatOk() { return {}; }
inline FatStatus FatFailure(HostStatus status, std::string reason) {
  return {status, std::move(reason)};
}

}  // namespace deadkeys
