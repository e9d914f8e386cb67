// The terminal port of a POSIX host: a terminal on a file descriptor.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include "services/console/key_decoder.h"
#include "services/console/terminal_display.h"

namespace deadkeys {

// A terminal on a file descriptor.
class FdTerminalPort : public TerminalPort {
 public:
  // How long a terminal may take to say where its cursor stands; one that does not answer
  // costs this once, on the way to the stage-4 message.
  static constexpr std::chrono::milliseconds kCursorReportWait{200};
  // Waits at most the given time for the answer to the cursor-position question.
  using ReportReader = std::function<std::optional<CursorReport>(std::chrono::milliseconds)>;

  // Without a report reader (the terminal's answers would not reach this program) the cursor
  // is never asked for.
  explicit FdTerminalPort(int fd, ReportReader read_report = {})
      : fd_(fd), read_report_(std::move(read_report)) {}
  std::optional<WindowSize> Size() override;
  bool TranslatesNewlines() override;
  void Write(std::string_view bytes) override;
  std::optional<int> CursorColumn() override;

 private:
  int fd_;
  ReportReader read_report_;
};

}  // namespace deadkeys
