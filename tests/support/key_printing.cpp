/*
 * Uses a key's kind as an index into a table of names, so each table must keep the order of its
 * enumerators, and adds the value where the kind carries one.
 */
#include "support/key_printing.h"

#include <cstdio>

namespace deadkeys {

void PrintTo(const Key& key, std::ostream* out) {
  static const char* const kNames[] = {"byte",      "Enter",        "erase last",
                                       "erase all", "end of input", "read failed"};
  *out << kNames[key.kind];
  // The cast makes the stream print a number, not a character.
  if (key.kind == Key::kByte) *out << " " << int(key.byte);
}

void PrintTo(const EditorKey& key, std::ostream* out) {
  static const char* const kNames[] = {
      "character", "Left",   "Right",     "Up",           "Down",       "Tab",    "Shift-Tab",
      "Insert",    "Delete", "Backspace", "Enter",        "Esc",        "Ctrl-Z", "Ctrl-Y",
      "Ctrl-S",    "other",  "resized",   "end of input", "read failed"};
  *out << kNames[key.kind];
  if (key.kind == EditorKey::kCharacter) {
    // Enough for any 32-bit value: " U+", eight hex digits and the terminator take 12.
    char code[16];
    std::snprintf(code, sizeof code, " U+%04X", static_cast<unsigned>(key.character));
    *out << code;
  }
}

}  // namespace deadkeys
