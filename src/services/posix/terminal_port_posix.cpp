/*
 * Asks the terminal behind a descriptor about its size, newline handling and cursor, and writes to
 * it; nothing learnt is kept, so each call asks anew.
 */
#include "services/posix/terminal_port_posix.h"

#include <sys/ioctl.h>
#include <termios.h>

#include "services/posix/write_all_posix.h"
#include "services/screen/terminal_sequences.h"

namespace deadkeys {

std::optional<WindowSize> FdTerminalPort::Size() {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0) return std::nullopt;
  return WindowSize{size.ws_row, size.ws_col};
}

bool FdTerminalPort::TranslatesNewlines() {
  termios settings{};
  // Settings that cannot be read, as on a pipe, count as translating.
  if (tcgetattr(fd_, &settings) != 0) return true;
  // ONLCR has no effect while OPOST is off.
  return (settings.c_oflag & OPOST) && (settings.c_oflag & ONLCR);
}

void FdTerminalPort::Write(std::string_view bytes) {
  WriteAll(fd_, bytes);  // a terminal that went away leaves nobody to tell
}

std::optional<int> FdTerminalPort::CursorColumn() {
  if (!read_report_) return std::nullopt;
  Write(sequences::kAskCursorPosition);
  std::optional<CursorReport> report = read_report_(kCursorReportWait);
  if (!report) return std::nullopt;
  return report->column;
}

}  // namespace deadkeys
