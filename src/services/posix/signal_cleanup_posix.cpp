#include "services/posix/signal_cleanup_posix.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace deadkeys {

namespace {
char cleanup_path[4096];
volatile std::sig_atomic_t cleanup_set = 0;
}  // namespace

bool SetSignalCleanupFile(const std::string& path) {
  if (path.size() >= sizeof(cleanup_path)) return false;
  EndingSignalsHeld held;
  std::memcpy(cleanup_path, path.c_str(), path.size() + 1);
  cleanup_set = 1;
  return true;
}

void ClearSignalCleanupFile() { cleanup_set = 0; }

void RemoveSignalCleanupFile() {
  if (cleanup_set) unlink(cleanup_path);
  cleanup_set = 0;
}

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&ending, signal_number);
  sigprocmask(SIG_BLOCK, &ending, &saved_);
}

EndingSignalsHeld::~EndingSignalsHeld() {
  sigprocmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace deadkeys
