/*
 * Translates what a terminal sends into editor keys. Feed gives each byte to the parser, which
 * calls Take whenever a unit is complete, and Take queues one key for it, kOther when the editor
 * has no use for the unit. Once End has closed the queue, further bytes are ignored.
 */
#include "services/console/editor_key_decoder.h"

namespace deadkeys {

namespace {

// The number a CSI sequence's parameters start with ("3" of "3;5"), 0 for none.
int FirstParameter(std::string_view parameters) {
  int value = 0;
  for (char digit : parameters) {
    // The limit is tested before the multiplication, so the value never passes 9999 and cannot
    // overflow: "12345" stops at 1234.
    if (digit < '0' || digit > '9' || value > 999) break;
    value = value * 10 + (digit - '0');
  }
  return value;
}

// The arrows, as the final byte of ESC [ or ESC O gives them, with or without modifiers.
EditorKey::Kind ArrowOf(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'A':
      return EditorKey::kUp;
    case 'B':
      return EditorKey::kDown;
    case 'C':
      return EditorKey::kRight;
    case 'D':
      return EditorKey::kLeft;
    default:
      return EditorKey::kOther;
  }
}

EditorKey::Kind CsiKey(const InputUnit& unit) {
  if (unit.byte == 'Z') return EditorKey::kBackTab;
  if (unit.byte == '~') {
    switch (FirstParameter(unit.parameters)) {
      case 2:
        return EditorKey::kInsert;
      case 3:
        return EditorKey::kDelete;
      default:
        return EditorKey::kOther;
    }
  }
  return ArrowOf(unit.byte);
}

}  // namespace

EditorKey::Kind EditorKeyOfControlByte(unsigned char byte) {
  switch (byte) {
    case 0x08:
    case 0x7F:
      return EditorKey::kBackspace;
    case 0x09:
      return EditorKey::kTab;
    case 0x0D:
      return EditorKey::kEnter;
    // Ctrl with a letter sends the letter's low five bits: S is 0x53, so Ctrl-S arrives as 0x13,
    // and Ctrl-Y and Ctrl-Z as the cases below.
    case 0x13:
      return EditorKey::kSave;
    case 0x19:
      return EditorKey::kRedo;
    case 0x1A:
      return EditorKey::kUndo;
    case 0x1B:
      return EditorKey::kEscape;
    default:
      return EditorKey::kOther;
  }
}

bool IsTypedCharacter(char32_t character) {
  // 0x7F to 0x9F are refused, DEL and the C1 controls; 0xA0 is the first accepted again.
  return character >= 0x20 && !(character >= 0x7F && character < 0xA0);
}

void EditorKeyDecoder::Feed(std::string_view bytes) {
  if (keys_.Ended()) return;
  for (char c : bytes) parser_.Feed(static_cast<std::uint8_t>(c), *this);
}

void EditorKeyDecoder::End(EditorKey::Kind kind) {
  if (keys_.Ended()) return;
  // A pending Esc or sequence becomes a key before the queue closes, so it comes out ahead of the
  // end.
  NoMoreBytesWithinWait();
  keys_.End(EditorKey{kind});
}

void EditorKeyDecoder::Take(const InputUnit& unit) {
  switch (unit.kind) {
    case InputUnit::kByte:
      if (IsTypedCharacter(unit.byte)) {
        Push(EditorKey::kCharacter, unit.byte);
      } else {
        Push(EditorKeyOfControlByte(unit.byte));
      }
      return;
    case InputUnit::kEscape:
      Push(EditorKey::kEscape);
      return;
    case InputUnit::kCsi:
      Push(CsiKey(unit));
      return;
    case InputUnit::kSs3:
      Push(ArrowOf(unit.byte));
      return;
    case InputUnit::kCharacter:
      // A character after Esc is an Alt combination, not text to type.
      if (unit.valid && !unit.after_escape && IsTypedCharacter(unit.character)) {
        Push(EditorKey::kCharacter, unit.character);
      } else {
        Push(EditorKey::kOther);
      }
      return;
    case InputUnit::kLinuxKey:
    case InputUnit::kAlt:
    case InputUnit::kBroken:
      Push(EditorKey::kOther);
      return;
  }
}

}  // namespace deadkeys
