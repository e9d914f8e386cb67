// What a full-screen editor needs of the host's terminal or console: the window's size, rows of
// text shown from the top, and the editor's keys one at a time. Made by the host factory; the
// terminal's state is taken when it is made and given back when it is destroyed (and on every
// other way out, through the host's terminal-state owner).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "services/screen/terminal_frame.h"

namespace deadkeys {

struct EditorKey {
  enum Kind : std::uint8_t {
    kCharacter,  // a printable character, in `character`
    kLeft,
    kRight,
    kUp,
    kDown,
    kTab,
    kBackTab,  // Shift-Tab
    kInsert,
    kDelete,
    kBackspace,
    kEnter,
    kEscape,
    kUndo,        // Ctrl-Z
    kRedo,        // Ctrl-Y
    kSave,        // Ctrl-S
    kOther,       // any other key: a function key, Alt with a key, a control key
    kResized,     // not a key: the window changed size, or must be drawn again whole
    kEndOfInput,  // the terminal has gone: nothing more will come
    kReadFailed,  // the input could not be read
  };
  Kind kind = kOther;
  char32_t character = 0;
  bool operator==(const EditorKey&) const = default;
};

// One row of the window: UTF-8 text, one column per character, and the columns (from 0) shown
// highlighted, [mark_begin, mark_end).
struct TextRow {
  std::string text;
  int mark_begin = 0;
  int mark_end = 0;
  bool operator==(const TextRow&) const = default;
};

class EditorTerminal {
 public:
  virtual ~EditorTerminal() = default;
  virtual WindowSize Size() = 0;
  // The rows from the top of the window; rows past them are blank, text past the window's
  // width is cut. Only what changed since the last call is drawn, unless a kResized came.
  virtual void Show(const std::vector<TextRow>& rows) = 0;
  // Waits for the next key; keys typed before the call are taken first.
  virtual EditorKey ReadKey() = 0;
  // Why the input could not be read, once ReadKey said kReadFailed.
  virtual std::string ReadFailure() const { return {}; }
};

}  // namespace deadkeys
