// The editor's terminal for whole runs: the keys to type, window sizes that change between them,
// and every screen drawn, row by row. Once the keys run out the input ends.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "services/host/editor_terminal.h"

namespace deadkeys::testing {

struct FakeEditorScreen {
  WindowSize window{24, 80};
  std::deque<EditorKey> keys;
  std::vector<std::vector<TextRow>> shown;  // every Show, in order
  bool open = false;                        // taken and not yet given back
  int opened = 0;                           // how many times it was taken

  // A resize to this size before the next key.
  void Resize(WindowSize size);
  // The UTF-8 text typed: one key per character.
  void Type(const std::string& text);
  void Press(EditorKey::Kind kind) { keys.push_back(EditorKey{kind, 0}); }
  // The rows last shown, as text, trailing blanks dropped.
  std::vector<std::string> LastText() const;
  const TextRow& LastRow(int index) const { return shown.back().at(index); }

  // A factory for KbdtableHost::open_editor_terminal that hands out this screen.
  std::unique_ptr<EditorTerminal> Open();

  std::vector<WindowSize> pending_sizes;  // taken one by one, as the kResized keys come
};

}  // namespace deadkeys::testing
