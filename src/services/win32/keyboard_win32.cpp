#include "services/win32/keyboard_win32.h"

#include <windows.h>

#include <system_error>
#include <utility>

#include "services/console/editor_key_decoder.h"
#include "services/text/cp437.h"

namespace deadkeys {

namespace {

constexpr DWORD kEventsPerRead = 64;
constexpr DWORD kChunkSize = 4096;

// The system's words for a failed read.
std::string FailureOf(DWORD error) {
  return std::system_category().message(static_cast<int>(error));
}

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

// Keys that only change what the next key types.
bool TypesNothing(unsigned virtual_key) {
  switch (virtual_key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

// A digit of an Alt code on the numeric pad (with or without Num Lock): part of a character
// that comes whole with the release of Alt.
bool IsAltCodeDigit(const KEY_EVENT_RECORD& event) {
  DWORD state = event.dwControlKeyState;
  bool alt_only = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0 &&
                  (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) == 0;
  if (!alt_only || event.uChar.UnicodeChar != 0) return false;
  WORD key = event.wVirtualKeyCode;
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return true;
  bool pad_key = key == VK_INSERT || key == VK_END || key == VK_DOWN || key == VK_NEXT ||
                 key == VK_LEFT || key == VK_CLEAR || key == VK_RIGHT || key == VK_HOME ||
                 key == VK_UP || key == VK_PRIOR;
  return pad_key && (state & ENHANCED_KEY) == 0;
}

}  // namespace

std::optional<Key> KeyOfConsoleEvent(unsigned virtual_key, char32_t character) {
  switch (virtual_key) {
    case VK_RETURN:
      return Key{Key::kEnter};
    case VK_BACK:
    case VK_LEFT:
      return Key{Key::kEraseLast};
    case VK_ESCAPE:
      return Key{Key::kEraseAll};
    default:
      break;
  }
  // A control character (Ctrl-C among them) is stored as its own byte.
  if (character != 0 && (character < 0x20 || character == 0x7F)) {
    return Key{Key::kByte, static_cast<std::uint8_t>(character)};
  }
  if (character != 0) {
    // A character the code page lacks is stored as an extended key is.
    return Key{Key::kByte, Cp437Byte(character).value_or(0)};
  }
  if (TypesNothing(virtual_key)) return std::nullopt;
  return Key{Key::kByte, 0};  // an extended key: arrows, function keys, Home, Delete...
}

bool ConsoleEventReader::Read(const std::function<void()>& before_waiting,
                              const std::function<void(const ConsoleKeyPress&)>& press,
                              const std::function<void()>& resized) {
  if (WaitForSingleObject(input_, 0) == WAIT_TIMEOUT) {
    if (before_waiting) before_waiting();
    if (WaitForSingleObject(input_, INFINITE) != WAIT_OBJECT_0) return false;
  }
  INPUT_RECORD events[kEventsPerRead];
  DWORD count = 0;
  if (!ReadConsoleInputW(input_, events, kEventsPerRead, &count)) return false;
  for (DWORD i = 0; i < count; ++i) {
    if (events[i].EventType == WINDOW_BUFFER_SIZE_EVENT && resized) resized();
    if (events[i].EventType != KEY_EVENT) continue;  // mouse, focus, menu
    const KEY_EVENT_RECORD& event = events[i].Event.KeyEvent;
    char32_t unit = static_cast<char16_t>(event.uChar.UnicodeChar);
    // A character typed as Alt and a code on the numeric pad comes with the release of Alt.
    bool alt_code = !event.bKeyDown && event.wVirtualKeyCode == VK_MENU && unit != 0;
    if ((!event.bKeyDown && !alt_code) || IsAltCodeDigit(event)) continue;
    if (IsHighSurrogate(unit)) {
      high_surrogate_ = unit;
      continue;
    }
    if (IsLowSurrogate(unit) && high_surrogate_ != 0) {
      unit = 0x10000 + ((high_surrogate_ - 0xD800) << 10) + (unit - 0xDC00);
    }
    high_surrogate_ = 0;
    ConsoleKeyPress pressed{alt_code ? 0u : event.wVirtualKeyCode, unit,
                            alt_code ? 0ul : event.dwControlKeyState};
    for (WORD repeat = 0; repeat < (event.wRepeatCount > 0 ? event.wRepeatCount : 1); ++repeat) {
      press(pressed);
    }
  }
  return true;
}

std::optional<EditorKey> EditorKeyOfConsoleEvent(unsigned virtual_key, char32_t character,
                                                 unsigned long control_state) {
  bool shift = (control_state & SHIFT_PRESSED) != 0;
  bool control = (control_state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  bool alt = (control_state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  switch (virtual_key) {
    case VK_LEFT:
      return EditorKey{EditorKey::kLeft};
    case VK_RIGHT:
      return EditorKey{EditorKey::kRight};
    case VK_UP:
      return EditorKey{EditorKey::kUp};
    case VK_DOWN:
      return EditorKey{EditorKey::kDown};
    case VK_TAB:
      return EditorKey{shift ? EditorKey::kBackTab : EditorKey::kTab};
    case VK_INSERT:
      return EditorKey{EditorKey::kInsert};
    case VK_DELETE:
      return EditorKey{EditorKey::kDelete};
    case VK_RETURN:
      return EditorKey{EditorKey::kEnter};
    case VK_BACK:
      return EditorKey{EditorKey::kBackspace};
    case VK_ESCAPE:
      return EditorKey{EditorKey::kEscape};
    default:
      break;
  }
  // AltGr is Ctrl and Alt at once, and types characters: the character comes first.
  if (character != 0 && IsTypedCharacter(character)) {
    return EditorKey{EditorKey::kCharacter, character};
  }
  if (character != 0 && character < 0x80) return EditorKey{EditorKeyOfControlByte(character)};
  // Ctrl with a letter where the console gives no control character for it.
  if (control && !alt && virtual_key >= 'A' && virtual_key <= 'Z') {
    return EditorKey{EditorKeyOfControlByte(static_cast<unsigned char>(virtual_key - 'A' + 1))};
  }
  if (TypesNothing(virtual_key)) return std::nullopt;
  return EditorKey{EditorKey::kOther};
}

ConsoleKeyboard::ConsoleKeyboard(void* input, std::function<void(bool waiting)> waiting)
    : events_(input), waiting_(std::move(waiting)) {}

Key ConsoleKeyboard::ReadKey() {
  auto before_waiting = [this] {
    SetWaiting(true);
  };  // nothing typed ahead: the user is waited for
  auto press = [this](const ConsoleKeyPress& pressed) {
    if (std::optional<Key> key = KeyOfConsoleEvent(pressed.virtual_key, pressed.character)) {
      keys_.push_back(*key);
    }
  };
  while (keys_.empty()) {
    if (failed_ || !events_.Read(before_waiting, press, {})) {
      // The console's input is there for as long as the console is: a read that fails is an
      // error, not the end of the replies.
      if (!failed_) read_failure_ = FailureOf(GetLastError());
      failed_ = true;
      SetWaiting(false);
      return Key{Key::kReadFailed};
    }
  }
  SetWaiting(false);
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void ConsoleKeyboard::SetWaiting(bool waiting) {
  if (waiting == waiting_shown_) return;
  waiting_shown_ = waiting;
  if (waiting_) waiting_(waiting);
}

EditorKey ConsoleEditorKeyboard::ReadKey() {
  auto press = [this](const ConsoleKeyPress& pressed) {
    std::optional<EditorKey> key =
        EditorKeyOfConsoleEvent(pressed.virtual_key, pressed.character, pressed.control_state);
    if (key) keys_.push_back(*key);
  };
  auto resized = [this] { keys_.push_back(EditorKey{EditorKey::kResized}); };
  while (keys_.empty()) {
    if (failed_ || !events_.Read({}, press, resized)) {
      if (!failed_) read_failure_ = FailureOf(GetLastError());
      failed_ = true;
      return EditorKey{EditorKey::kReadFailed};
    }
  }
  EditorKey key = keys_.front();
  keys_.pop_front();
  return key;
}

Key StreamKeyboard::ReadKey() {
  while (!decoder_.HasKey()) {
    char buffer[kChunkSize];
    DWORD got = 0;
    bool read = ReadFile(input_, buffer, sizeof buffer, &got, nullptr) != 0;
    if (read && got > 0) {
      decoder_.Feed(std::string_view(buffer, got));
      continue;
    }
    DWORD error = read ? ERROR_HANDLE_EOF : GetLastError();
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA) {
      decoder_.EndOfInput();  // the end of a file, or of a pipe whose writer is gone
    } else {
      read_failure_ = FailureOf(error);
      decoder_.ReadFailed();
    }
  }
  return decoder_.TakeKey();
}

}  // namespace deadkeys
