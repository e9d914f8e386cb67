// The keyboard of the Windows host: key events of the console, told apart by virtual key and
// character, or the bytes of a redirected standard input through the pipe decoder.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "services/console/key_decoder.h"
#include "services/host/editor_terminal.h"
#include "services/host/keyboard.h"

namespace deadkeys {

// What one key-down event of the console stands for; nothing for keys that type nothing
// (Shift, Ctrl, Alt and the locks on their own). `character` is the UTF-16 unit the event
// carries (0 for none), already joined with its high surrogate when it was a pair.
std::optional<Key> KeyOfConsoleEvent(unsigned virtual_key, char32_t character);

// The editor's key for a key-down event; nothing for keys that type nothing, as above.
std::optional<EditorKey> EditorKeyOfConsoleEvent(unsigned virtual_key, char32_t character,
                                                 unsigned long control_state);

// One key pressed, as the console's events give it: the virtual key (0 for a character typed as
// an Alt code on the numeric pad), the character (0 for none, a surrogate pair joined) and the
// state of Shift, Ctrl and Alt.
struct ConsoleKeyPress {
  unsigned virtual_key = 0;
  char32_t character = 0;
  unsigned long control_state = 0;
};

// The console's input events as key presses: key-downs once for each repeat, the digits of an
// Alt code skipped until its character comes with the release of Alt, the two halves of a
// surrogate pair joined; a change of the buffer's size is told apart, other events skipped.
class ConsoleEventReader {
 public:
  explicit ConsoleEventReader(void* input) : input_(input) {}
  // Waits for events (telling `before_waiting` first, when none are there yet) and hands out
  // what came; false when they could not be read (GetLastError says why).
  bool Read(const std::function<void()>& before_waiting,
            const std::function<void(const ConsoleKeyPress&)>& press,
            const std::function<void()>& resized);

 private:
  void* input_;
  char32_t high_surrogate_ = 0;
};

// The console's own input: processed input off (so Ctrl-C is a key), key events read as they
// come, keys typed before a prompt kept.
class ConsoleKeyboard : public Keyboard {
 public:
  // `waiting` is told true when a read must wait for the user, false when a key came.
  explicit ConsoleKeyboard(void* input, std::function<void(bool waiting)> waiting = {});
  Key ReadKey() override;
  std::string ReadFailure() const override { return read_failure_; }

 private:
  void SetWaiting(bool waiting);

  ConsoleEventReader events_;
  std::function<void(bool)> waiting_;
  bool waiting_shown_ = false;
  bool failed_ = false;
  std::string read_failure_;
  std::deque<Key> keys_;
};

// The editor's keys from the console's own input (its mode set by the console's owner); a
// change of the buffer's size comes as kResized.
class ConsoleEditorKeyboard {
 public:
  explicit ConsoleEditorKeyboard(void* input) : events_(input) {}
  EditorKey ReadKey();
  std::string ReadFailure() const { return read_failure_; }

 private:
  ConsoleEventReader events_;
  bool failed_ = false;
  std::string read_failure_;
  std::deque<EditorKey> keys_;
};

// A redirected standard input (a pipe or a file): its bytes, one key each.
class StreamKeyboard : public Keyboard {
 public:
  explicit StreamKeyboard(void* input) : input_(input), decoder_(KeyDecoder::Source::kPipe) {}
  Key ReadKey() override;
  std::string ReadFailure() const override { return read_failure_; }

 private:
  void* input_;
  KeyDecoder decoder_;
  std::string read_failure_;
};

}  // namespace deadkeys
