// The Windows console host's pieces: the pure mappings everywhere, and the display and the
// keyboard on a real console (wine gives one inside a terminal; without one they are skipped).
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "services/screen/screen.h"
#include "services/text/byte_string.h"
#include "services/win32/console_display_win32.h"
#include "services/win32/console_stream_win32.h"
#include "services/win32/editor_terminal_win32.h"
#include "services/win32/keyboard_win32.h"
#include "services/win32/timer_win32.h"
#include "support/key_printing.h"

namespace deadkeys {
namespace {

// The virtual key is what tells Enter from Ctrl-J, as both can carry a line feed. Other characters
// go through code page 437. A key with no byte there, or with no character, such as F1, still
// counts and gives byte 0, while Shift, Caps Lock and Alt on their own give no key.
TEST(ConsoleKeyTest, EventsBecomeTheConsolesKeys) {
  struct Case {
    unsigned virtual_key;
    char32_t character;
    std::optional<Key> key;
  };
  const Case cases[] = {
      {VK_RETURN, U'\r', Key{Key::kEnter}},
      {VK_BACK, U'\b', Key{Key::kEraseLast}},
      {VK_LEFT, 0, Key{Key::kEraseLast}},
      {VK_ESCAPE, 0x1B, Key{Key::kEraseAll}},
      {'A', U'a', Key{Key::kByte, 'a'}},
      {'C', 3, Key{Key::kByte, 3}},          // Ctrl-C, read as a key
      {'J', U'\n', Key{Key::kByte, '\n'}},   // Ctrl-J: a key, not Enter
      {VK_RETURN, U'\n', Key{Key::kEnter}},  // Ctrl-Enter: still Enter
      {VK_TAB, U'\t', Key{Key::kByte, '\t'}},
      {0xC0, U'\u00f1', Key{Key::kByte, 0xA4}},  // ñ through code page 437
      {'E', U'\u20ac', Key{Key::kByte, 0}},      // € is not in it
      {0, U'\U0001F600', Key{Key::kByte, 0}},
      {VK_F1, 0, Key{Key::kByte, 0}},
      {VK_DELETE, 0, Key{Key::kByte, 0}},
      {VK_SHIFT, 0, std::nullopt},
      {VK_CAPITAL, 0, std::nullopt},
      {VK_MENU, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyOfConsoleEvent(c.virtual_key, c.character), c.key) << "key " << c.virtual_key;
  }
}

// The editor needs the control state as well: Shift turns Tab into back tab, and Ctrl with S, Z or
// Y is a command found by the virtual key, since Y here comes without a character. Ctrl with
// another letter gives kOther rather than the letter. ENHANCED_KEY makes no difference to the
// arrows and the editing keys.
TEST(ConsoleKeyTest, EventsBecomeTheEditorsKeys) {
  struct Case {
    unsigned virtual_key;
    char32_t character;
    unsigned long state;
    std::optional<EditorKey> key;
  };
  const Case cases[] = {
      {VK_LEFT, 0, ENHANCED_KEY, EditorKey{EditorKey::kLeft}},
      {VK_RIGHT, 0, 0, EditorKey{EditorKey::kRight}},
      {VK_UP, 0, 0, EditorKey{EditorKey::kUp}},
      {VK_DOWN, 0, 0, EditorKey{EditorKey::kDown}},
      {VK_TAB, U'\t', 0, EditorKey{EditorKey::kTab}},
      {VK_TAB, U'\t', SHIFT_PRESSED, EditorKey{EditorKey::kBackTab}},
      {VK_INSERT, 0, ENHANCED_KEY, EditorKey{EditorKey::kInsert}},
      {VK_DELETE, 0, 0, EditorKey{EditorKey::kDelete}},
      {VK_ESCAPE, 0x1B, 0, EditorKey{EditorKey::kEscape}},
      {VK_RETURN, U'\r', 0, EditorKey{EditorKey::kEnter}},
      {VK_BACK, U'\b', 0, EditorKey{EditorKey::kBackspace}},
      {'S', 0x13, LEFT_CTRL_PRESSED, EditorKey{EditorKey::kSave}},
      {'Z', 0x1A, RIGHT_CTRL_PRESSED, EditorKey{EditorKey::kUndo}},
      {'Y', 0, LEFT_CTRL_PRESSED, EditorKey{EditorKey::kRedo}},  // no character given
      {'C', 3, LEFT_CTRL_PRESSED, EditorKey{EditorKey::kOther}},
      {'X', U'X', SHIFT_PRESSED, EditorKey{EditorKey::kCharacter, U'X'}},
      {0xBA, U'\u00e7', 0, EditorKey{EditorKey::kCharacter, U'\u00e7'}},
      // AltGr is Ctrl and Alt: its character counts.
      {'E', U'\u20ac', LEFT_CTRL_PRESSED | RIGHT_ALT_PRESSED,
       EditorKey{EditorKey::kCharacter, U'\u20ac'}},
      {0, U'\u00f1', 0, EditorKey{EditorKey::kCharacter, U'\u00f1'}},  // an Alt code
      {VK_F1, 0, 0, EditorKey{EditorKey::kOther}},
      {VK_SHIFT, 0, SHIFT_PRESSED, std::nullopt},
      {VK_CONTROL, 0, LEFT_CTRL_PRESSED, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EditorKeyOfConsoleEvent(c.virtual_key, c.character, c.state), c.key)
        << "key " << c.virtual_key;
  }
}

TEST(ConsoleColourTest, TheEditorsRowsBecomeCellsWithTheHighlightReversed) {
  // The first row is a, a blank, á and a character of four UTF-8 bytes, each in one cell. The
  // highlight from 2 to 4 counts those characters, not bytes, and leaves out its end: cells 2 and
  // 3 are reversed, cell 4 is not. Cells run row by row, so cell 9 is the fifth of the second row.
  std::vector<ConsoleCell> cells =
      ConsoleCellsOfRows({{"a \xC3\xA1\xF0\x9F\x98\x80", 2, 4}, {"0123456789"}}, WindowSize{3, 5});
  ASSERT_EQ(cells.size(), 15u);
  // The low four bits of a console attribute are the text colour and the next four the background,
  // so swapping them reverses the cell.
  const std::uint16_t plain = 0x07, reversed = 0x70;
  EXPECT_EQ(cells[0], (ConsoleCell{L'a', plain}));
  EXPECT_EQ(cells[2], (ConsoleCell{L'\u00e1', reversed}));
  EXPECT_EQ(cells[3], (ConsoleCell{L'\ufffd', reversed})) << "past the console's UTF-16 units";
  EXPECT_EQ(cells[4], (ConsoleCell{L' ', plain}));
  EXPECT_EQ(cells[9], (ConsoleCell{L'4', plain})) << "cut at the window's width";
  EXPECT_EQ(cells[14], (ConsoleCell{L' ', plain})) << "rows past the given ones are blank";
}

TEST(ConsoleColourTest, TheRegistersBecomeTheColourTable) {
  Screen::Palette registers = Screen::kDefaultPalette;
  // In a register, bits 0 to 2 add 170 to blue, green and red, and bits 3 to 5 add 85 to the same
  // three. 0x37 has bits 0, 1, 2, 4 and 5: red and green reach 255 and blue stays at 170. 0x14 has
  // bits 2 and 4, hence 170 red and 85 green.
  registers[0] = 0x37;
  auto table = ConsoleColourTable(registers);
  EXPECT_EQ(table[0], RGB(255, 255, 170));  // light yellow background
  EXPECT_EQ(table[8], RGB(85, 85, 85));     // dark grey text
  EXPECT_EQ(table[6], RGB(170, 85, 0));     // register 6 is brown, 0x14
  EXPECT_EQ(table[15], RGB(255, 255, 255));
  EXPECT_EQ(ConsoleColourTable(Screen::kDefaultPalette)[0], RGB(0, 0, 0));
}

TEST(ConsoleColourTest, CellsCarryTheGlyphAndTheTextColour) {
  Screen screen;
  screen.SetTextColour(8);
  // The zero byte is added as a string of its own, because a literal holding it would end there
  // when joined.
  screen.Print(std::string("\x82\x01", 2) + std::string(1, '\0') + "a");
  std::vector<ConsoleCell> cells = ConsoleCells(screen);
  ASSERT_EQ(cells.size(), static_cast<std::size_t>(Screen::kRows * Screen::kColumns));
  EXPECT_EQ(cells[0], (ConsoleCell{L'\u00e9', 8}));
  EXPECT_EQ(cells[1], (ConsoleCell{L'\u263a', 8}));
  // A printed zero byte looks blank but keeps the text colour, unlike the cells after the text,
  // which have colour 0.
  EXPECT_EQ(cells[2], (ConsoleCell{L' ', 8}));
  EXPECT_EQ(cells[3], (ConsoleCell{L'a', 8}));
  EXPECT_EQ(cells[4], (ConsoleCell{L' ', 0})) << "blank cells are the background";
}

// Input redirected from the null device is no console (the C runtime's isatty says it is a
// character device, hence a terminal): its keys end at once.
TEST(StreamKeyboardTest, TheNullDeviceIsNoConsoleAndEndsEveryReply) {
  HANDLE null = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(null, INVALID_HANDLE_VALUE);
  DWORD mode = 0;
  // Asking for the console mode is what tells a console from other character devices: it fails for
  // this one.
  EXPECT_FALSE(GetConsoleMode(null, &mode));
  StreamKeyboard keyboard(null);
  EXPECT_EQ(keyboard.ReadKey(), Key{Key::kEndOfInput});
  // Read twice because the end must last: a later reply has to find it again.
  EXPECT_EQ(keyboard.ReadKey(), Key{Key::kEndOfInput});
  CloseHandle(null);
}

TEST(StreamKeyboardTest, APipesBytesAreTheKeys) {
  HANDLE read_end = nullptr, write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  DWORD written = 0;
  // Six bytes: the carriage return and line feed together give one Enter, and the escape is a key
  // of its own, not the start of a sequence with the 2. The literal is broken there because 2 is a
  // hex digit and would join the escape.
  WriteFile(write_end,
            "1\r\n\x1b"
            "2\b",
            6, &written, nullptr);
  // Without this the keyboard would wait for more after the sixth byte instead of meeting the end
  // of the pipe.
  CloseHandle(write_end);
  StreamKeyboard keyboard(read_end);
  const Key expected[] = {{Key::kByte, '1'}, {Key::kEnter},     {Key::kEraseAll},
                          {Key::kByte, '2'}, {Key::kEraseLast}, {Key::kEndOfInput}};
  for (const Key& key : expected) EXPECT_EQ(keyboard.ReadKey(), key);
  CloseHandle(read_end);
}

// A handle that cannot be read (here, one open only for writing) is an error for the reply,
// not its end.
TEST(StreamKeyboardTest, AReadThatFailsIsAnErrorNotTheEnd) {
  HANDLE read_end = nullptr, write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  StreamKeyboard keyboard(write_end);
  EXPECT_EQ(keyboard.ReadKey(), Key{Key::kReadFailed});
  // The failure is told again on the next read and does not turn into an end of input.
  EXPECT_EQ(keyboard.ReadKey(), Key{Key::kReadFailed});
  EXPECT_FALSE(keyboard.ReadFailure().empty());
  // Both ends stay open until here, so the failed reads cannot come from a broken pipe.
  CloseHandle(read_end);
  CloseHandle(write_end);
}

TEST(Win32TimerTest, ThePauseLastsItsTicksAndNoMore) {
  Win32Timer timer;
  auto start = std::chrono::steady_clock::now();
  timer.WaitTicks(0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5));
  start = std::chrono::steady_clock::now();
  timer.WaitTicks(36);
  auto took = std::chrono::steady_clock::now() - start;
  // 36 ticks at about 18.2 a second are some 1.98 seconds. The wait may not be shorter than that,
  // and the limit below leaves about 70 milliseconds for the system to wake the thread.
  EXPECT_GE(took, std::chrono::nanoseconds(Timer::TicksToNanoseconds(36)));
  EXPECT_LT(took, std::chrono::milliseconds(2050));
}

// A console of the test's own: the console's active buffer and input, when there is one.
class RealConsoleTest : public ::testing::Test {
 protected:
  // CONIN$ and CONOUT$ open the console itself even when the standard streams are redirected.
  // Skipping here keeps the test's body from running but not TearDown, which therefore checks each
  // handle first.
  void SetUp() override {
    input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
    output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    if (input == INVALID_HANDLE_VALUE || !GetConsoleMode(output, &mode))
      GTEST_SKIP() << "no console here";
    // Saved before it is cleared, because TearDown puts this mode back. Mode 0 and an empty queue
    // then give each test the same start, without line editing, echo or keys left from before.
    GetConsoleMode(input, &input_mode);
    SetConsoleMode(input, 0);
    FlushConsoleInputBuffer(input);
  }
  void TearDown() override {
    if (input != INVALID_HANDLE_VALUE) {
      SetConsoleMode(input, input_mode);
      CloseHandle(input);
    }
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
  }

  // What the active buffer shows at a cell.
  CHAR_INFO ActiveCell(int row, int column) {
    // Opened anew on each call: CONOUT$ means the buffer active at the time of opening, while
    // output stays with the one that was active in SetUp. That is how the tests see which buffer
    // is shown. Rows and columns count from 1 here and from 0 in the console's calls.
    HANDLE active =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    CHAR_INFO cell{};
    SMALL_RECT region{static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1),
                      static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1)};
    ReadConsoleOutputW(active, &cell, COORD{1, 1}, COORD{0, 0}, &region);
    CloseHandle(active);
    return cell;
  }

  void Type(const std::vector<KEY_EVENT_RECORD>& events) {
    std::vector<INPUT_RECORD> records;
    for (const KEY_EVENT_RECORD& event : events) {
      INPUT_RECORD record{};
      record.EventType = KEY_EVENT;
      record.Event.KeyEvent = event;
      records.push_back(record);
    }
    DWORD written = 0;
    // In a helper an ASSERT ends the helper alone: the calling test goes on, though it is marked
    // as failed.
    ASSERT_TRUE(
        WriteConsoleInputW(input, records.data(), static_cast<DWORD>(records.size()), &written));
  }

  // CreateFileW reports failure with this value, not with null, so it also serves as the mark of a
  // handle not opened yet.
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  DWORD input_mode = 0;
};

// A repeat count above 1 stands for a key held down: one event that the readers must give out as
// that many keys.
KEY_EVENT_RECORD KeyEvent(bool down, WORD virtual_key, wchar_t character, WORD repeat = 1,
                          DWORD state = 0) {
  KEY_EVENT_RECORD event{};
  event.bKeyDown = down;
  event.wRepeatCount = repeat;
  event.wVirtualKeyCode = virtual_key;
  event.uChar.UnicodeChar = character;
  event.dwControlKeyState = state;
  return event;
}

TEST_F(RealConsoleTest, TheGridHasABufferOfItsOwnAndTheConsoleComesBack) {
  // The console's own buffer: a mark on row 5, the cursor on row 11.
  DWORD written = 0;
  // COORD has the column first and counts from 0, so this is row 5, column 1 for ActiveCell.
  // Writing characters this way does not move the cursor, which is why it is placed separately.
  WriteConsoleOutputCharacterW(output, L"mark", 4, COORD{0, 4}, &written);
  SetConsoleCursorPosition(output, COORD{0, 10});
  // Declared before the display that uses it, so it is destroyed after it.
  ConsoleState state(input, output);
  ConsoleDisplay display(output, state);
  ASSERT_TRUE(display.CanTakeGraphicsMode());
  display.EnterGraphicsMode();
  Screen screen;
  screen.SetTextColour(8);
  screen.SetRegister(0, 0x37);
  // The bytes land in columns 1 to 3, which makes column 4 the first cell nothing was printed in.
  screen.Print("\x82 \x01");
  display.Show(screen);
  CHAR_INFO first = ActiveCell(1, 1);
  EXPECT_EQ(first.Char.UnicodeChar, L'\u00e9');
  EXPECT_EQ(first.Attributes, 8);
  EXPECT_EQ(ActiveCell(1, 3).Char.UnicodeChar, L'\u263a');
  EXPECT_EQ(ActiveCell(1, 4).Attributes, 0) << "the rest is the background";
  EXPECT_EQ(ActiveCell(25, 80).Attributes, 0);

  // The lasting row goes through code page 437 too: é in column 1, a blank, and the l in column 3.
  display.EndOfRun({ByteString("\x82 lasting")});
  EXPECT_EQ(ActiveCell(5, 1).Char.UnicodeChar, L'm') << "the console's own buffer is back";
  EXPECT_EQ(ActiveCell(11, 1).Char.UnicodeChar, L'\u00e9') << "with the lasting rows at its cursor";
  EXPECT_EQ(ActiveCell(11, 3).Char.UnicodeChar, L'l');
}

// What the control handler runs gives back the input's mode and the console's own buffer,
// and the normal end then has nothing left to do.
TEST_F(RealConsoleTest, TheEmergencyPathGivesTheConsoleBack) {
  // SetUp left the mode at 0. These flags differ from that, so a mode that was given back can be
  // told from one that was merely cleared.
  DWORD start_mode = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
  ASSERT_TRUE(SetConsoleMode(input, start_mode));
  DWORD written = 0;
  WriteConsoleOutputCharacterW(output, L"own", 3, COORD{0, 2}, &written);
  // A new buffer is blank and not shown until it is made the active one, so the text on row 3
  // stays in view up to the switch.
  HANDLE grid =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  ASSERT_NE(grid, INVALID_HANDLE_VALUE);
  {
    ConsoleState state(input, output);
    state.Apply({TerminalChange::kRawInput});
    DWORD mode = 0;
    GetConsoleMode(input, &mode);
    EXPECT_EQ(mode & start_mode, 0u) << "keys one by one, Ctrl-C among them";
    state.SetGridBuffer(grid);
    state.Apply({TerminalChange::kAlternateScreen});
    EXPECT_NE(ActiveCell(3, 1).Char.UnicodeChar, L'o') << "the grid's buffer is shown";

    // A static call without the object, made while state is still alive, so the later end of state
    // can be checked as well.
    ConsoleState::RestoreInEmergency();
    GetConsoleMode(input, &mode);
    EXPECT_EQ(mode, start_mode);
    EXPECT_EQ(ActiveCell(3, 1).Char.UnicodeChar, L'o');
    // A mode of the test's own: if the end of state gave the mode back a second time, start_mode
    // would replace this 0.
    SetConsoleMode(input, 0);
  }
  // Starts at 1 so that a failed query is not mistaken for the expected 0.
  DWORD mode = 1;
  GetConsoleMode(input, &mode);
  EXPECT_EQ(mode, 0u) << "nothing was undone twice";
  // Closed after state is gone, because state was given this handle.
  CloseHandle(grid);
}

// UTF-8 shows as its characters whatever the console's code page, also when a character
// comes in two writes.
TEST_F(RealConsoleTest, StreamTextShowsAsItsCharacters) {
  SetConsoleCursorPosition(output, COORD{0, 20});
  {
    // A std::ostream does not flush when it is destroyed, so the text after the explicit flush has
    // to come out through this buffer, at the latest when the scope ends and before the cells are
    // read.
    ConsoleStreamBuffer buffer(output);
    std::ostream out(&buffer);
    out << "a\xc3";
    // Sends out a and the first half of á, whose bytes are C3 A1. The half must be held back until
    // A1 arrives, or two wrong characters would show.
    out.flush();
    out << "\xa1\xe6\x97\xa5\n";
  }
  EXPECT_EQ(ActiveCell(21, 1).Char.UnicodeChar, L'a');
  EXPECT_EQ(ActiveCell(21, 2).Char.UnicodeChar, L'\u00e1');
  EXPECT_EQ(ActiveCell(21, 3).Char.UnicodeChar, L'\u65e5');
}

// Output before the grid starts where the console's own cursor stands.
TEST_F(RealConsoleTest, TheStartUpCursorIsTheConsolesOwn) {
  SetConsoleCursorPosition(output, COORD{3, 12});
  ConsoleState state(input, output);
  ConsoleDisplay display(output, state);
  // The console counts the column as 3 from 0, the display as 4 from 1.
  EXPECT_EQ(display.StartUpCursorColumn(), 4);
}

TEST_F(RealConsoleTest, KeysTypedAheadAreReadAsTheirKeys) {
  Type({KeyEvent(true, 'A', L'a', 3), KeyEvent(false, 'A', L'a'), KeyEvent(true, VK_SHIFT, 0),
        KeyEvent(true, 'C', 3, 1, LEFT_CTRL_PRESSED), KeyEvent(true, VK_BACK, L'\b'),
        // Alt, 1, 6, 4 on the numeric pad, then Alt released with the character: ñ
        KeyEvent(true, VK_MENU, 0, 1, LEFT_ALT_PRESSED),
        KeyEvent(true, VK_NUMPAD1, 0, 1, LEFT_ALT_PRESSED),
        KeyEvent(true, VK_NUMPAD6, 0, 1, LEFT_ALT_PRESSED),
        KeyEvent(true, VK_NUMPAD4, 0, 1, LEFT_ALT_PRESSED), KeyEvent(false, VK_MENU, L'\u00f1'),
        KeyEvent(true, VK_UP, 0, 1, ENHANCED_KEY), KeyEvent(true, VK_ESCAPE, 0x1B),
        KeyEvent(true, VK_RETURN, L'\r')});
  std::vector<bool> waits;
  // The callback hears of waiting. The events are in the queue before the first read, so it must
  // not be called at all.
  ConsoleKeyboard keyboard(input, [&](bool waiting) { waits.push_back(waiting); });
  // Thirteen events give nine keys. The repeat count of 3 gives a three times; the release of A,
  // the Shift and the four Alt and digit presses give nothing; the release of Alt brings ñ as
  // 0xA4; and the arrow up, which has no byte, gives 0.
  const Key expected[] = {{Key::kByte, 'a'}, {Key::kByte, 'a'}, {Key::kByte, 'a'},
                          {Key::kByte, 3},   {Key::kEraseLast}, {Key::kByte, 0xA4},
                          {Key::kByte, 0},   {Key::kEraseAll},  {Key::kEnter}};
  for (const Key& key : expected) EXPECT_EQ(keyboard.ReadKey(), key);
  EXPECT_TRUE(waits.empty()) << "keys typed ahead need no wait";
}

// The editor's buffer fills the console's window and the console comes back; its keys are the
// console's events, typed ahead.
TEST_F(RealConsoleTest, TheEditorHasABufferOfItsOwnAndReadsKeyEvents) {
  DWORD written = 0;
  WriteConsoleOutputCharacterW(output, L"mine", 4, COORD{0, 1}, &written);
  DWORD mode_before = 0;
  GetConsoleMode(input, &mode_before);
  {
    Win32EditorTerminal editor(input, output);
    DWORD mode = 0;
    GetConsoleMode(input, &mode);
    EXPECT_TRUE(mode & ENABLE_WINDOW_INPUT) << "a resize must come as an event";
    EXPECT_FALSE(mode & ENABLE_PROCESSED_INPUT) << "Ctrl-S and Ctrl-Z as keys";
    // The window is that of whatever console the test runs in, so lower bounds are checked and not
    // an exact size.
    WindowSize size = editor.Size();
    EXPECT_GE(size.rows, 1);
    EXPECT_GE(size.columns, 5);
    // The highlight from 1 to 2 covers the b alone, so a keeps the plain attribute.
    editor.Show({{"top"}, {"ab", 1, 2}});
    EXPECT_EQ(ActiveCell(1, 1).Char.UnicodeChar, L't');
    EXPECT_EQ(ActiveCell(2, 2).Char.UnicodeChar, L'b');
    EXPECT_EQ(ActiveCell(2, 2).Attributes, 0x70);
    EXPECT_EQ(ActiveCell(2, 1).Attributes, 0x07);

    Type({KeyEvent(true, VK_RIGHT, 0, 2, ENHANCED_KEY), KeyEvent(false, VK_RIGHT, 0),
          KeyEvent(true, VK_TAB, L'\t', 1, SHIFT_PRESSED), KeyEvent(true, VK_SHIFT, 0),
          KeyEvent(true, 'S', 0x13, 1, LEFT_CTRL_PRESSED), KeyEvent(true, 0xBA, L'\u00e7'),
          KeyEvent(true, VK_ESCAPE, 0x1B)});
    // The right arrow has a repeat count of 2 and comes twice; its release and the Shift on its
    // own are passed over.
    const EditorKey expected[] = {{EditorKey::kRight},
                                  {EditorKey::kRight},
                                  {EditorKey::kBackTab},
                                  {EditorKey::kSave},
                                  {EditorKey::kCharacter, U'\u00e7'},
                                  {EditorKey::kEscape}};
    for (const EditorKey& key : expected) EXPECT_EQ(editor.ReadKey(), key);
  }
  // In the editor's buffer this same cell held the a of "ab", so an m means that the buffers were
  // switched back.
  EXPECT_EQ(ActiveCell(2, 1).Char.UnicodeChar, L'm') << "the console's own buffer is back";
  DWORD mode_after = 0;
  GetConsoleMode(input, &mode_after);
  EXPECT_EQ(mode_after, mode_before);
}

}  // namespace
}  // namespace deadkeys
