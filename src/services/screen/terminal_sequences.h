// The control sequences that change a terminal's state and undo the change, written out once
// for the display and for the host's terminal owner (which also sends them from signal
// handlers, hence plain character arrays); and the question a terminal answers with where its
// cursor stands.
#pragma once

namespace deadkeys::sequences {

inline constexpr char kEnterAlternateScreen[] = "\x1b[?1049h";
inline constexpr char kLeaveAlternateScreen[] = "\x1b[?1049l";
inline constexpr char kHideCursor[] = "\x1b[?25l";
inline constexpr char kShowCursor[] = "\x1b[?25h";
inline constexpr char kResetColours[] = "\x1b[0m";
// Answered on the terminal's input as ESC [ row ; column R.
inline constexpr char kAskCursorPosition[] = "\x1b[6n";

}  // namespace deadkeys::sequences
