#include "services/posix/signal_cleanup_posix.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace deadkeys {

namespace {
char cleanup_path[4096];
volatile std::sig_atomic_t cleanup_set = 0;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RemoveCleanupFileAndEnd(int signal_number) {
  RemoveSignalCleanupFile();
  _exit(128 + signal_number);
}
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

void EndOnSignalsRemovingCleanupFile() {
  struct sigaction action {};
  action.sa_handler = RemoveCleanupFileAndEnd;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kEndingSignals) sigaddset(&action.sa_mask, signal_number);
  for (int signal_number : kEndingSignals) sigaction(signal_number, &action, nullptr);
}

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int signal_number : kEndingSignals) sigaddset(&ending, signal_number);
  sigprocmask(SIG_BLOCK, &ending, &saved_);
}

EndingSignalsHeld::~EndingSignalsHeld() {
  sigprocmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace deadkeys
