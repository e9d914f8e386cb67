// Turns the bytes a terminal sends into the editor's keys: arrows, Tab and Shift-Tab, Insert
// and Delete, the control keys the editor uses, Esc (told from the start of a sequence by the
// short wait) and UTF-8 characters. No I/O here, as for the replies' decoder.
#pragma once

#include <string_view>

#include "services/console/terminal_input.h"
#include "services/host/editor_terminal.h"

namespace deadkeys {

class EditorKeyDecoder : public KeyInputDecoder, private InputUnitSink {
 public:
  EditorKeyDecoder() : keys_(kKeysAtOnce) {}

  void Feed(std::string_view bytes) override;
  void NoMoreBytesWithinWait() override { parser_.NoMoreBytesWithinWait(*this); }
  void EndOfInput() override { End(EditorKey::kEndOfInput); }
  void ReadFailed() override { End(EditorKey::kReadFailed); }
  bool AwaitsMoreBytes() const override { return parser_.Unfinished(); }
  bool HasKey() const override { return keys_.HasKey(); }

  // The window must be drawn again: a kResized goes among the keys, in its order.
  void PushResized() { keys_.Push(EditorKey{EditorKey::kResized}); }
  // The oldest key; kEndOfInput (or kReadFailed) once the input ended and nothing else is left.
  EditorKey TakeKey() { return keys_.Take(); }

 private:
  static constexpr std::size_t kKeysAtOnce = 32;

  void Take(const InputUnit& unit) override;
  void End(EditorKey::Kind kind);
  void Push(EditorKey::Kind kind, char32_t character = 0) {
    keys_.Push(EditorKey{kind, character});
  }

  TerminalInputParser parser_;
  KeyQueue<EditorKey> keys_;
};

// The key a control byte (below 0x20, or 0x7F) stands for in the editor; shared by every host,
// since a console's key events carry the same control characters.
EditorKey::Kind EditorKeyOfControlByte(unsigned char byte);

// Whether a character can be typed as a result or a base: no control character (C0 or C1).
bool IsTypedCharacter(char32_t character);

}  // namespace deadkeys
