// A pseudo-terminal pair for tests of code that talks to a terminal: the code under test gets
// the follower end, the test types and reads on the leader end.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace deadkeys::testing {

class PseudoTerminal {
 public:
  // Sized 80 x 25 to begin with.
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int follower() const { return follower_; }
  int leader() const { return leader_; }

  void SetSize(int rows, int columns);
  // Bytes as if typed on the terminal.
  void Type(std::string_view bytes);
  // Everything the program wrote that arrives within the wait.
  std::string ReadOutput(std::chrono::milliseconds wait = std::chrono::milliseconds(200));
  // Hangs up the terminal: the follower's reads fail from now on.
  void CloseLeader();

 private:
  int leader_ = -1;
  int follower_ = -1;
};

}  // namespace deadkeys::testing
