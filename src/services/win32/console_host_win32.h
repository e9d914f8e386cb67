// The console host of a Windows run, put together from what the standard input and output
// are: the console's grid or a transcript, the console's keys or a redirected input's bytes,
// and the timer. It owns the console's state for the run and gives it back on every ending,
// a console control event included.
#pragma once

#include <memory>

#include "services/host/host_factory.h"

namespace deadkeys {

class Win32ConsoleHost : public ConsoleSession {
 public:
  // Takes the console for the run: only one host may exist at a time.
  Win32ConsoleHost();
  // Gives the console back, should the run not have reached Display::EndOfRun.
  ~Win32ConsoleHost() override;
  Win32ConsoleHost(const Win32ConsoleHost&) = delete;
  Win32ConsoleHost& operator=(const Win32ConsoleHost&) = delete;

  ConsoleHost Parts() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace deadkeys
