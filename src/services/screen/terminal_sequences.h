// The control sequences that change a terminal's state and undo the change, written out once
// for the display and for the host's terminal owner (which also sends them from signal
// handlers, hence plain character arrays).
#pragma once

namespace deadkeys::sequences {

inline constexpr char kEnterAlternateScreen[] = "\x1b[?1049h";
inline constexpr char kLeaveAlternateScreen[] = "\x1b[?1049l";
inline constexpr char kHideCursor[] = "\x1b[?25l";
inline constexpr char kShowCursor[] = "\x1b[?25h";
inline constexpr char kResetColours[] = "\x1b[0m";

}  // namespace deadkeys::sequences
