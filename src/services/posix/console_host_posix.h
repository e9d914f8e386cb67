// The console host of a POSIX run, put together from what the standard input and output are:
// the terminal display or a transcript, the terminal's keyboard or a pipe's, and the timer.
#pragma once

#include <unistd.h>

#include <memory>

#include "services/host/host_factory.h"

namespace deadkeys {

class PosixConsoleHost : public ConsoleSession {
 public:
  // Takes the terminal for the run (see TerminalSession): only one host may exist at a time.
  PosixConsoleHost(int input_fd, int output_fd);
  // Gives the terminal back, should the run not have reached Display::EndOfRun.
  ~PosixConsoleHost() override;
  PosixConsoleHost(const PosixConsoleHost&) = delete;
  PosixConsoleHost& operator=(const PosixConsoleHost&) = delete;

  ConsoleHost Parts() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

std::unique_ptr<PosixConsoleHost> MakePosixConsoleHost(int input_fd = STDIN_FILENO,
                                                       int output_fd = STDOUT_FILENO);

}  // namespace deadkeys
