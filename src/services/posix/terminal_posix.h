// The host's hold on its terminal for the length of a run: the owner of the terminal's state
// (raw mode, alternate screen, hidden cursor, colours) and the signal handlers that give it
// back on every way out, and take it again when a stopped run is continued.
#pragma once

#include <signal.h>

#include <initializer_list>

#include "services/host/terminal_state.h"

namespace deadkeys {

class TerminalSession : public TerminalState {
 public:
  // Takes over the signals and, when input_fd is a terminal, puts it in raw mode (at once,
  // so that keys typed ahead are kept). The signal handlers work on one shared state, so
  // only one session may exist at a time (std::logic_error otherwise).
  //   ending signals (SIGTERM and every other that would end the process): terminal back,
  //     staging file removed, exit 128 + N;
  //   faults: the same, then the default action;
  //   SIGTSTP, SIGTTIN, SIGTTOU: terminal back, then stop; continued in the foreground, the
  //     changes are made again and a whole repaint is asked for (see ResizeWakeFd);
  //   SIGPIPE and SIGXFSZ ignored, so that the write fails instead;
  //   a signal ignored at start stays ignored.
  // Each action is set once, and stays after the session: the program ends soon after it, and
  // with nothing left to give back the handlers only remove a recorded staging file and end
  // the process with the status the signal gives.
  TerminalSession(int input_fd, int output_fd);
  // Gives the terminal back.
  ~TerminalSession() override;
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  bool InputIsTerminal() const { return input_is_terminal_; }
  void Apply(std::initializer_list<TerminalChange> changes) override;
  void RestoreAll() override;

  // Readable while a repaint is pending: the window was resized, or the run was continued.
  int ResizeWakeFd() const;
  // Whether a repaint is pending; clears it.
  bool TakeResize();

  // Ends the run as signal_number would: the staging file removed, the terminal given back,
  // exit 128 + signal_number. For an ending that no signal brings (a terminal gone away).
  [[noreturn]] static void EndAsSignalled(int signal_number);

 private:
  void InstallHandlers();

  bool input_is_terminal_ = false;
};

}  // namespace deadkeys
