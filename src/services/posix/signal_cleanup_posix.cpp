#include "services/posix/signal_cleanup_posix.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <iterator>

namespace deadkeys {

namespace {
char cleanup_path[4096];
volatile std::sig_atomic_t cleanup_set = 0;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// Which ending signals this file took over from their default action while a file is recorded.
bool taken_over[std::size(kEndingSignals)] = {};

extern "C" void RemoveCleanupFileAndResignal(int signal_number) {
  RemoveSignalCleanupFile();
  signal(signal_number, SIG_DFL);
  raise(signal_number);  // delivered, with its default action, once the handler returns
}

void TakeOverDefaultActions() {
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    struct sigaction old {};
    if (taken_over[i] || sigaction(kEndingSignals[i], nullptr, &old) != 0) continue;
    if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = RemoveCleanupFileAndResignal;
    sigemptyset(&action.sa_mask);
    taken_over[i] = sigaction(kEndingSignals[i], &action, nullptr) == 0;
  }
}

void GiveBackDefaultActions() {
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    if (taken_over[i]) signal(kEndingSignals[i], SIG_DFL);
    taken_over[i] = false;
  }
}
}  // namespace

bool SetSignalCleanupFile(const std::string& path) {
  if (path.size() >= sizeof(cleanup_path)) return false;
  EndingSignalsHeld held;
  std::memcpy(cleanup_path, path.c_str(), path.size() + 1);
  cleanup_set = 1;
  TakeOverDefaultActions();
  return true;
}

void ClearSignalCleanupFile() {
  EndingSignalsHeld held;
  cleanup_set = 0;
  GiveBackDefaultActions();
}

void RemoveSignalCleanupFile() {
  if (cleanup_set) unlink(cleanup_path);
  cleanup_set = 0;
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
