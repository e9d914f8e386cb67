/*
 * Draws the editor's rows in a screen buffer of its own and reads its keys from the same console.
 * The constructor switches to raw input, makes the buffer and shows it through state_; each Show
 * turns the rows into a grid of cells and writes that over the visible window. The destructor
 * gives the console back before it closes the buffer. Without a buffer, drawing does nothing but
 * keys are still read.
 */
#include "services/win32/editor_terminal_win32.h"

#include <windows.h>

#include "services/text/utf8.h"

namespace deadkeys {

namespace {

constexpr std::uint16_t kPlain = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
constexpr std::uint16_t kHighlight = BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE;
constexpr wchar_t kReplacement = 0xFFFD;

HANDLE AsHandle(void* handle) { return static_cast<HANDLE>(handle); }

// GetConsoleMode succeeds only on a console handle; the mode itself is not used.
bool IsConsole(void* handle) {
  DWORD mode = 0;
  return GetConsoleMode(AsHandle(handle), &mode) != 0;
}

// The part of the buffer the window shows.
SMALL_RECT WindowOf(HANDLE buffer) {
  // The edges are inclusive, so the failure value gives -1 - 0 + 1 = 0 rows and columns, which
  // Show takes as nothing to draw.
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(buffer, &info)) return SMALL_RECT{0, 0, -1, -1};
  return info.srWindow;
}

}  // namespace

std::vector<ConsoleCell> ConsoleCellsOfRows(const std::vector<TextRow>& rows, WindowSize window) {
  std::size_t columns = static_cast<std::size_t>(std::max(window.columns, 0));
  std::vector<ConsoleCell> cells(static_cast<std::size_t>(std::max(window.rows, 0)) * columns,
                                 ConsoleCell{L' ', kPlain});
  // Rows below the window are dropped. The divisor is at least 1, so a window of no columns gives
  // 0 / 1 = 0 rows instead of a division by zero.
  for (std::size_t row = 0;
       row < rows.size() && row < cells.size() / std::max<std::size_t>(columns, 1); ++row) {
    const TextRow& text = rows[row];
    ConsoleCell* line = cells.data() + row * columns;
    std::size_t column = 0;
    // Only column advances here; DecodeUtf8 moves i past the bytes it reads, so a character of
    // several bytes still takes one cell.
    for (std::size_t i = 0; i < text.text.size() && column < columns; ++column) {
      char32_t character = DecodeUtf8(text.text, i);
      line[column].glyph = character > 0xFFFF ? kReplacement : static_cast<wchar_t>(character);
    }
    // The mark counts cells, not bytes, and its end is exclusive: 2 to 5 highlights columns 2, 3
    // and 4, or just 2 and 3 in a window of 4 columns. It may run past the text over blank cells.
    for (int marked = std::max(text.mark_begin, 0);
         marked < text.mark_end && static_cast<std::size_t>(marked) < columns; ++marked) {
      line[marked].attributes = kHighlight;
    }
  }
  return cells;
}

Win32EditorTerminal::Win32EditorTerminal(void* input, void* output)
    : output_(output), state_(input, output, true), keyboard_(input) {
  state_.Apply({TerminalChange::kRawInput});
  HANDLE buffer =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (buffer == INVALID_HANDLE_VALUE) return;  // the editor then draws nowhere, and can be left
  buffer_ = buffer;
  // As large as the console's window, so that nothing scrolls; the cursor hidden.
  SMALL_RECT window = WindowOf(AsHandle(output_));
  SetConsoleScreenBufferSize(buffer, COORD{static_cast<SHORT>(window.Right - window.Left + 1),
                                           static_cast<SHORT>(window.Bottom - window.Top + 1)});
  CONSOLE_CURSOR_INFO cursor{25, FALSE};
  SetConsoleCursorInfo(buffer, &cursor);
  // The buffer must be known to state_ before kAlternateScreen is applied, as that change shows
  // it.
  state_.SetGridBuffer(buffer);
  state_.Apply({TerminalChange::kAlternateScreen});
}

Win32EditorTerminal::~Win32EditorTerminal() {
  // The console's own buffer is shown again and state_ forgets this one before the handle is
  // closed, so state_ is never left with a closed handle.
  state_.RestoreAll();
  state_.SetGridBuffer(nullptr);
  if (buffer_ != nullptr) CloseHandle(AsHandle(buffer_));
}

WindowSize Win32EditorTerminal::Size() {
  SMALL_RECT window = WindowOf(AsHandle(buffer_ != nullptr ? buffer_ : output_));
  return WindowSize{window.Bottom - window.Top + 1, window.Right - window.Left + 1};
}

void Win32EditorTerminal::Show(const std::vector<TextRow>& rows) {
  if (buffer_ == nullptr) return;
  HANDLE buffer = AsHandle(buffer_);
  // Read afresh for each drawing, so a resized window gets a grid of its new size.
  SMALL_RECT window = WindowOf(buffer);
  WindowSize size{window.Bottom - window.Top + 1, window.Right - window.Left + 1};
  if (size.rows <= 0 || size.columns <= 0) return;
  std::vector<ConsoleCell> cells = ConsoleCellsOfRows(rows, size);
  std::vector<CHAR_INFO> chars(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    chars[i].Char.UnicodeChar = cells[i].glyph;
    chars[i].Attributes = cells[i].attributes;
  }
  // One call for the whole window: the console draws it at once.
  WriteConsoleOutputW(buffer, chars.data(),
                      COORD{static_cast<SHORT>(size.columns), static_cast<SHORT>(size.rows)},
                      COORD{0, 0}, &window);
}

std::optional<std::string> WhyNoEditorConsole(void* input, void* output) {
  if (!IsConsole(input)) return "standard input is not a console; the editor reads its keys there";
  if (!IsConsole(output)) return "standard output is not a console; the editor draws there";
  return std::nullopt;
}

}  // namespace deadkeys
