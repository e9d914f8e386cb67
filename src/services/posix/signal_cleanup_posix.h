// Which signals end or stop a run, and the one file a signal must not leave behind: the staging
// file of a rewrite in progress, kept in static storage so that a signal handler can remove it.
#pragma once

#include <signal.h>

#include <string>
#include <vector>

namespace deadkeys {

// Every catchable signal whose default action ends the process and that a run answers as it
// does SIGTERM (terminal restored, staging file removed, exit 128 + N): real-time ones too,
// but not the faults, SIGPIPE or SIGXFSZ.
const std::vector<int>& EndingSignals();
// The faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT): cleaned up after, then re-raised.
const std::vector<int>& FaultSignals();
// SIGTSTP, SIGTTIN and SIGTTOU: the terminal is given back before the process stops.
const std::vector<int>& StopSignals();

// Records the staging file; a path too long to record is refused (returns false). Call it
// while EndingSignalsHeld lives, with the file's creation, so that no signal falls between.
bool SetSignalCleanupFile(const std::string& path);
void ClearSignalCleanupFile();
// Removes the recorded file, if any; async-signal-safe, for signal handlers only.
void RemoveSignalCleanupFile();

// Sets a signal's action in one call. With keep_ignored, a signal that was ignored (as under
// nohup, or SIGTTOU for a background job) is ignored again and stays so; call it while
// SignalsHeld lives, so that such a signal sent meanwhile is discarded as it would have been
// instead of reaching the new action. The action found goes to *old when given; false when
// the system has no such signal.
bool TakeSignal(int signal_number, const struct sigaction& action, bool keep_ignored,
                struct sigaction* old = nullptr);
// Told by a terminal session once it has set every signal's action for the run, so that the
// host files of the same program leave them as they are.
void NoteSignalsTaken();
// SIGPIPE and SIGXFSZ ignored, so that a write to a closed pipe or over the file-size limit
// fails instead of ending the program; once, when the host's files are made (a terminal
// session made later sets them again, with the rest).
void IgnoreWriteSignals();
// For a program with no terminal session (kbdtable), before its first staging file: every
// ending or fault signal still at its default action removes the recorded file first, then
// ends the program as it would have. Each action is set once; nothing is done after
// NoteSignalsTaken.
void RemoveStagingBeforeDefaultActions();

// Holds back every signal that can be held while it lives.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

// Holds back the ending and stopping signals and SIGCONT while it lives, so that a step such
// as the rename of a staging file and the forgetting of its name, or a change of the terminal
// and the pushing of its undo step, is never cut in two by a handler.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

  // The signals it holds back.
  static sigset_t Held();

 private:
  sigset_t saved_;
};

}  // namespace deadkeys
