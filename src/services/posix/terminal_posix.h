// The host's hold on its terminal for the length of a run: the keyboard's terminal in raw
// mode, and the signal handlers that give the terminal back as it was on every way out.
#pragma once

#include <signal.h>

#include <array>

namespace deadkeys {

class TerminalSession {
 public:
  // Takes over the ending signals, SIGWINCH and SIGPIPE and, when input_fd is a terminal,
  // puts it in raw mode (at once, so that keys typed ahead are kept). The signal handlers work
  // on one shared state, so only one session may exist at a time (std::logic_error otherwise).
  TerminalSession(int input_fd, int output_fd);
  // Gives everything back: leaves the graphics mode if it is still shown, restores the input
  // settings and the signal handlers as they were.
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  bool InputIsTerminal() const { return input_is_terminal_; }
  // Whether the output shows the graphics mode, which an ending signal must then leave.
  void SetGraphicsShown(bool shown);
  // The input terminal's settings as they were at start; later calls do nothing.
  void RestoreInput();

  // Readable while a window resize is pending.
  int ResizeWakeFd() const;
  // Whether the window was resized since the last call; clears it.
  bool TakeResize();

 private:
  static constexpr std::array<int, 6> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGPIPE};

  void InstallHandlers();
  void RestoreHandlers();

  bool input_is_terminal_ = false;
  std::array<struct sigaction, kSignals.size()> old_actions_{};
};

}  // namespace deadkeys
