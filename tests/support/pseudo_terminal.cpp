/*
 * Opens both ends of a pseudo-terminal and holds them for the object's life. What Type writes to
 * the leader reaches the follower as input, and what is written to the follower comes back through
 * ReadOutput. CloseLeader sets the leader to -1, so the destructor can call it again after a test
 * has hung up.
 */
#include "support/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace deadkeys::testing {

PseudoTerminal::PseudoTerminal() {
  leader_ = posix_openpt(O_RDWR | O_NOCTTY);
  // The follower can be opened only after grantpt and unlockpt have succeeded on the leader.
  if (leader_ < 0 || grantpt(leader_) != 0 || unlockpt(leader_) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  follower_ = open(ptsname(leader_), O_RDWR | O_NOCTTY);
  if (follower_ < 0) throw std::runtime_error("no pseudo-terminal follower");
  SetSize(25, 80);
}

PseudoTerminal::~PseudoTerminal() {
  CloseLeader();
  close(follower_);
}

void PseudoTerminal::SetSize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(leader_, TIOCSWINSZ, &size);
}

void PseudoTerminal::Type(std::string_view bytes) {
  if (write(leader_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("typing on the pseudo-terminal failed");
  }
}

std::string PseudoTerminal::ReadOutput(std::chrono::milliseconds wait) {
  std::string output;
  pollfd in{leader_, POLLIN, 0};
  while (poll(&in, 1, static_cast<int>(wait.count())) > 0 && (in.revents & POLLIN)) {
    char buffer[4096];
    ssize_t got = read(leader_, buffer, sizeof buffer);
    if (got <= 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
    // Only the first poll waits the full time; after that, 20 ms of silence ends the reading.
    wait = std::chrono::milliseconds(20);  // the rest comes right behind
  }
  return output;
}

void PseudoTerminal::CloseLeader() {
  if (leader_ >= 0) close(leader_);
  leader_ = -1;
}

}  // namespace deadkeys::testing
