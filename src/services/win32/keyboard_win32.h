// The keyboard of the Windows host: key events of the console, told apart by virtual key and
// character, or the bytes of a redirected standard input through the pipe decoder.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "services/console/key_decoder.h"
#include "services/host/keyboard.h"

namespace deadkeys {

// What one key-down event of the console stands for; nothing for keys that type nothing
// (Shift, Ctrl, Alt and the locks on their own). `character` is the UTF-16 unit the event
// carries (0 for none), already joined with its high surrogate when it was a pair.
std::optional<Key> KeyOfConsoleEvent(unsigned virtual_key, char32_t character);

// The console's own input: processed input off (so Ctrl-C is a key), key events read as they
// come, keys typed before a prompt kept.
class ConsoleKeyboard : public Keyboard {
 public:
  // `waiting` is told true when a read must wait for the user, false when a key came.
  explicit ConsoleKeyboard(void* input, std::function<void(bool waiting)> waiting = {});
  Key ReadKey() override;
  std::string ReadFailure() const override { return read_failure_; }

 private:
  // Waits for events and turns them into keys; false when they could not be read.
  bool ReadEvents();
  void SetWaiting(bool waiting);

  void* input_;
  std::function<void(bool)> waiting_;
  bool waiting_shown_ = false;
  bool failed_ = false;
  std::string read_failure_;
  char32_t high_surrogate_ = 0;
  std::deque<Key> keys_;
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
