// The terminal port of a POSIX host: a terminal on a file descriptor.
#pragma once

#include "services/console/terminal_display.h"

namespace deadkeys {

// A terminal on a file descriptor.
class FdTerminalPort : public TerminalPort {
 public:
  explicit FdTerminalPort(int fd) : fd_(fd) {}
  std::optional<WindowSize> Size() override;
  bool TranslatesNewlines() override;
  void Write(std::string_view bytes) override;

 private:
  int fd_;
};

}  // namespace deadkeys
