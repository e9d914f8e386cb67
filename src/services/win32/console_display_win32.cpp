/*
 * Shows a run either as plain lines on the console's own buffer or as a grid on a separate one.
 * The mode moves from start-up to graphics to ended and never back, and most methods check it
 * first. In graphics mode each Show converts the whole screen to cells and writes them in one
 * call, touching the colour table only when the registers have changed. Switching buffers is left
 * to the shared console state, which must learn of the grid's buffer before it is shown and drop
 * it before it is closed.
 */
#include "services/win32/console_display_win32.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "services/screen/vga_colours.h"
#include "services/text/cp437.h"

namespace deadkeys {

namespace {

constexpr SHORT kGridColumns = Screen::kColumns;
constexpr SHORT kGridRows = Screen::kRows;
constexpr SHORT kTextRows = 25;  // the grid's 25th row is never written but belongs to the mode
// The console takes the cursor's size as a percentage of the cell's height.
constexpr DWORD kCursorSize = 25;

HANDLE AsHandle(void* handle) { return static_cast<HANDLE>(handle); }

// One UTF-16 unit for each byte; the two spare places are for the line end that WriteLine adds.
std::wstring Glyphs(const ByteString& row) {
  std::wstring wide;
  wide.reserve(row.View().size() + 2);
  for (unsigned char byte : row.View()) wide += static_cast<wchar_t>(Cp437Glyph(byte));
  return wide;
}

}  // namespace

std::array<std::uint32_t, Screen::kPaletteSize> ConsoleColourTable(
    const Screen::Palette& registers) {
  std::array<std::uint32_t, Screen::kPaletteSize> table{};
  for (int i = 0; i < Screen::kPaletteSize; ++i) {
    Rgb colour = PaletteRegisterColour(registers[i]);
    // RGB puts red in the lowest byte, so pure red is 0x0000FF, not 0xFF0000.
    table[i] = RGB(colour.red, colour.green, colour.blue);
  }
  return table;
}

std::vector<ConsoleCell> ConsoleCells(const Screen& screen) {
  std::vector<ConsoleCell> cells;
  cells.reserve(Screen::kRows * Screen::kColumns);
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      const Cell& cell = screen.At(row, column);
      // The background is always colour 0, so only the text colour is in the attribute.
      cells.push_back(ConsoleCell{static_cast<wchar_t>(Cp437Glyph(cell.byte)),
                                  static_cast<std::uint16_t>(cell.colour & 0x0F)});
    }
  }
  return cells;
}

ConsoleDisplay::ConsoleDisplay(void* output, ConsoleState& state)
    : output_(output), state_(state) {}

ConsoleDisplay::~ConsoleDisplay() {
  // After EndOfRun the mode is no longer kGraphics, so the buffer is not closed a second time.
  if (mode_ == Mode::kGraphics) LeaveGraphicsMode();
}

// Asks how large the window could become, not how large it is; EnterGraphicsMode does the
// enlarging. Output that is no console fails the first call.
bool ConsoleDisplay::CanTakeGraphicsMode() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(AsHandle(output_), &info)) return false;
  COORD largest = GetLargestConsoleWindowSize(AsHandle(output_));
  return largest.X >= kGridColumns && largest.Y >= kGridRows;
}

void ConsoleDisplay::EnterGraphicsMode() {
  if (mode_ != Mode::kStartUp) return;
  CONSOLE_SCREEN_BUFFER_INFO info;
  GetConsoleScreenBufferInfo(AsHandle(output_), &info);
  HANDLE buffer =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  // The mode stays kStartUp here, so Show draws nothing and FinishRow keeps writing plain lines.
  if (buffer == INVALID_HANDLE_VALUE) return;  // the grid then goes unseen; the run goes on
  buffer_ = buffer;
  // As large as the window, and at least the text grid; all of it in the background colour.
  SHORT width = std::max<SHORT>(kGridColumns, info.srWindow.Right - info.srWindow.Left + 1);
  SHORT height = std::max<SHORT>(kTextRows, info.srWindow.Bottom - info.srWindow.Top + 1);
  // The buffer is sized before the window, because a window cannot be larger than its buffer.
  SetConsoleScreenBufferSize(buffer, COORD{width, height});
  if (info.srWindow.Right - info.srWindow.Left + 1 < kGridColumns ||
      info.srWindow.Bottom - info.srWindow.Top + 1 < kGridRows) {
    // The corners are inclusive, so 80 columns run from 0 to 79.
    SMALL_RECT grid{0, 0, kGridColumns - 1, kGridRows - 1};
    SetConsoleWindowInfo(buffer, TRUE, &grid);
  }
  DWORD done = 0;
  DWORD cells = static_cast<DWORD>(width) * static_cast<DWORD>(height);
  FillConsoleOutputCharacterW(buffer, L' ', cells, COORD{0, 0}, &done);
  FillConsoleOutputAttribute(buffer, 0, cells, COORD{0, 0}, &done);
  // Set to true first, because ShowCursor returns early when the state seems unchanged and the new
  // buffer's cursor would stay visible.
  cursor_visible_ = true;
  ShowCursor(false);
  // An empty value differs from any palette, so the first Show sets the new buffer's colours.
  palette_shown_.reset();
  mode_ = Mode::kGraphics;
  // Must come before Apply, which skips the switch to the alternate screen while no grid buffer is
  // set.
  state_.SetGridBuffer(buffer);
  state_.Apply(
      {TerminalChange::kAlternateScreen, TerminalChange::kHiddenCursor, TerminalChange::kColours});
}

int ConsoleDisplay::StartUpCursorColumn() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (mode_ != Mode::kStartUp || !GetConsoleScreenBufferInfo(AsHandle(output_), &info)) return 1;
  // The console counts columns from 0, the caller from 1.
  return info.dwCursorPosition.X + 1;
}

void ConsoleDisplay::Show(const Screen& screen) {
  if (mode_ != Mode::kGraphics || buffer_ == nullptr) return;
  HANDLE buffer = AsHandle(buffer_);
  if (palette_shown_ != screen.Registers()) {
    CONSOLE_SCREEN_BUFFER_INFOEX info{};
    // The call fails unless the structure's size is filled in beforehand.
    info.cbSize = sizeof info;
    if (GetConsoleScreenBufferInfoEx(buffer, &info)) {
      std::array<std::uint32_t, Screen::kPaletteSize> table =
          ConsoleColourTable(screen.Registers());
      std::copy(table.begin(), table.end(), info.ColorTable);
      // The window comes back one cell short each way; set as read, it would shrink.
      ++info.srWindow.Right;
      ++info.srWindow.Bottom;
      SetConsoleScreenBufferInfoEx(buffer, &info);
    }
    palette_shown_ = screen.Registers();
  }
  std::vector<ConsoleCell> cells = ConsoleCells(screen);
  std::vector<CHAR_INFO> chars(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    chars[i].Char.UnicodeChar = cells[i].glyph;
    chars[i].Attributes = cells[i].attributes;
  }
  SMALL_RECT region{0, 0, kGridColumns - 1, kGridRows - 1};
  // The source size must match the order of ConsoleCells, row after row with no gaps.
  WriteConsoleOutputW(buffer, chars.data(), COORD{kGridColumns, kGridRows}, COORD{0, 0}, &region);
  // Column 81 (a full row waiting for its wrap) shows the cursor on the row's last cell.
  auto column = static_cast<SHORT>(std::min(screen.Column(), static_cast<int>(kGridColumns)) - 1);
  SetConsoleCursorPosition(buffer, COORD{column, static_cast<SHORT>(screen.Row() - 1)});
}

void ConsoleDisplay::SetWaitingForKey(bool waiting) {
  if (mode_ == Mode::kGraphics) ShowCursor(waiting);
}

void ConsoleDisplay::ShowCursor(bool visible) {
  if (visible == cursor_visible_ || buffer_ == nullptr) return;
  CONSOLE_CURSOR_INFO cursor{kCursorSize, visible ? TRUE : FALSE};
  SetConsoleCursorInfo(AsHandle(buffer_), &cursor);
  cursor_visible_ = visible;
}

void ConsoleDisplay::FinishRow(const ByteString& row) {
  if (mode_ == Mode::kGraphics) return;  // the grid shows it
  WriteLine(row);
}

void ConsoleDisplay::WriteLine(const ByteString& row) {
  std::wstring line = Glyphs(row) + L"\r\n";
  DWORD written = 0;
  WriteConsoleW(AsHandle(output_), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void ConsoleDisplay::LeaveGraphicsMode() {
  // Clearing the grid buffer puts the console's own buffer back on show, so it has to happen
  // before the handle is closed.
  state_.SetGridBuffer(nullptr);
  if (buffer_ != nullptr) CloseHandle(AsHandle(buffer_));
  buffer_ = nullptr;
}

void ConsoleDisplay::EndOfRun(const std::vector<ByteString>& lasting_rows) {
  if (mode_ == Mode::kEnded) return;
  bool was_shown = mode_ == Mode::kGraphics;
  // Marked ended before anything is undone, so a second call does nothing.
  mode_ = Mode::kEnded;
  if (was_shown) LeaveGraphicsMode();
  state_.RestoreAll();
  // Without graphics mode, FinishRow has already written its rows to this output. After it, the
  // lasting rows are written only now, when the console's own buffer is visible again.
  if (!was_shown) return;
  for (const ByteString& row : lasting_rows) WriteLine(row);
}

}  // namespace deadkeys
