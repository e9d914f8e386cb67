/*
 * Keeps one file path in static storage, with a flag that says whether it counts, and sets signal
 * actions that remove the file before the process ends. A writer records the path and clears it
 * once the file may stay; a handler removes it through the same static state. Actions come from
 * RemoveStagingBeforeDefaultActions or from a caller of TakeSignal, and signals_taken keeps the
 * former from acting after NoteSignalsTaken. The guard classes block signals for a scope and then
 * put the former mask back.
 */
#include "services/posix/signal_cleanup_posix.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace deadkeys {

namespace {

char cleanup_path[4096];
volatile std::sig_atomic_t cleanup_set = 0;

std::vector<int> ListEndingSignals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,
                              SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGTRAP, SIGSYS};
  // Those only some systems have; SIGIO and SIGPOLL are one signal where both exist.
#ifdef SIGIO
  signals.push_back(SIGIO);
#elif defined(SIGPOLL)
  signals.push_back(SIGPOLL);
#endif
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGEMT
  signals.push_back(SIGEMT);
#endif
#ifdef SIGLOST
  signals.push_back(SIGLOST);
#endif
#ifdef SIGRTMIN
  // The real-time limits need not be compile-time constants, so the range is walked at run time.
  for (int real_time = SIGRTMIN; real_time <= SIGRTMAX; ++real_time) signals.push_back(real_time);
#endif
  return signals;
}

// What the default action does, after removing the recorded file.
extern "C" void RemoveCleanupFileAndResignal(int signal_number) {
  RemoveSignalCleanupFile();
  // The default has to be back before the handler returns: the raised signal stays blocked until
  // then, and would otherwise come straight here again.
  signal(signal_number, SIG_DFL);
  raise(signal_number);  // delivered, with its default action, once the handler returns
}

bool signals_taken = false;

// Set and asked in one call; a signal found with another action than its default (ignored,
// or a handler of the program's own) gets that action back.
void TakeOverIfDefault(int signal_number, const struct sigaction& action) {
  struct sigaction old {};
  if (sigaction(signal_number, &action, &old) != 0) return;
  // The flag is tested first because sa_handler holds no meaningful value when the action was set
  // with SA_SIGINFO.
  if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) {
    sigaction(signal_number, &old, nullptr);
  }
}

}  // namespace

const std::vector<int>& EndingSignals() {
  static const std::vector<int> signals = ListEndingSignals();
  return signals;
}

const std::vector<int>& FaultSignals() {
  static const std::vector<int> signals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
  return signals;
}

const std::vector<int>& StopSignals() {
  static const std::vector<int> signals = {SIGTSTP, SIGTTIN, SIGTTOU};
  return signals;
}

bool SetSignalCleanupFile(const std::string& path) {
  // The terminating null needs a byte too: 4095 bytes fit, 4096 are refused, and a refusal leaves
  // the earlier record as it was.
  if (path.size() >= sizeof(cleanup_path)) return false;
  std::memcpy(cleanup_path, path.c_str(), path.size() + 1);
  cleanup_set = 1;
  return true;
}

bool TakeSignal(int signal_number, const struct sigaction& action, bool keep_ignored,
                struct sigaction* old) {
  struct sigaction found {};
  if (sigaction(signal_number, &action, &found) != 0) return false;
  // For a SIGHUP ignored under nohup, found holds SIG_IGN and is put back; *old still receives
  // that SIG_IGN, not the action briefly set.
  if (keep_ignored && found.sa_handler == SIG_IGN && action.sa_handler != SIG_IGN) {
    sigaction(signal_number, &found, nullptr);
  }
  if (old) *old = found;
  return true;
}

void NoteSignalsTaken() { signals_taken = true; }

void IgnoreWriteSignals() {
  static bool ignored = false;
  if (ignored || signals_taken) return;
  ignored = true;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  TakeSignal(SIGPIPE, ignore, false);
  TakeSignal(SIGXFSZ, ignore, false);
}

void RemoveStagingBeforeDefaultActions() {
  if (signals_taken) return;
  signals_taken = true;
  // An ignored signal has the cleanup action for a moment inside TakeOverIfDefault; held back, it
  // cannot reach that handler and end the program.
  SignalsHeld held;
  struct sigaction cleanup {};
  cleanup.sa_handler = RemoveCleanupFileAndResignal;
  sigemptyset(&cleanup.sa_mask);
  for (int signal_number : EndingSignals()) TakeOverIfDefault(signal_number, cleanup);
  for (int signal_number : FaultSignals()) TakeOverIfDefault(signal_number, cleanup);
}

void ClearSignalCleanupFile() { cleanup_set = 0; }

void RemoveSignalCleanupFile() {
  if (cleanup_set) unlink(cleanup_path);
  cleanup_set = 0;
}

SignalsHeld::SignalsHeld() {
  sigset_t all;
  sigfillset(&all);
  // SIGKILL and SIGSTOP stay deliverable whatever the mask says. As saved_ is the mask found, a
  // guard inside another gives back the outer one's mask.
  sigprocmask(SIG_BLOCK, &all, &saved_);
}

SignalsHeld::~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

sigset_t EndingSignalsHeld::Held() {
  static const sigset_t held = [] {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : EndingSignals()) sigaddset(&set, signal_number);
    for (int signal_number : StopSignals()) sigaddset(&set, signal_number);
    sigaddset(&set, SIGCONT);
    return set;
  }();
  return held;
}

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t held = Held();
  sigprocmask(SIG_BLOCK, &held, &saved_);
}

EndingSignalsHeld::~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace deadkeys
