// What the console needs of the host's keyboard: one key at a time, already told apart.
#pragma once

#include <cstdint>
#include <string>

namespace deadkeys {

struct Key {
  enum Kind : std::uint8_t {
    kByte,        // a key stored in the reply as this byte (an extended key as 0, Ctrl-C as 3)
    kEnter,       // ends the reply
    kEraseLast,   // Backspace or Left arrow
    kEraseAll,    // Esc
    kEndOfInput,  // nothing more will come: ends this reply and every later one
    kReadFailed,  // the input could not be read: an error, not the end of a reply
  };
  Kind kind = kByte;
  std::uint8_t byte = 0;
  bool operator==(const Key&) const = default;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Waits for the next key; keys typed before the call are taken first.
  virtual Key ReadKey() = 0;
  // Why the input could not be read, in a few English words, once ReadKey said kReadFailed.
  virtual std::string ReadFailure() const { return {}; }
};

}  // namespace deadkeys
