// The editor at work on a terminal: the window drawn from the model, each key carried out, a
// save handed to whoever knows the files, until the user leaves or the keys cannot be read.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "kbdtable/table_editor.h"
#include "services/host/editor_terminal.h"

namespace deadkeys {

struct EditorSave {
  bool saved = false;
  std::string message;  // for the message line: what was written, or why nothing was
};

// Writes the configuration and the layout it gives.
using SaveEdits = std::function<EditorSave(const std::string& configuration)>;

enum class EditorEnding { kLeft, kInputEnded };

EditorEnding RunTableEditor(TableEditor& editor, EditorTerminal& terminal, std::string_view title,
                            const SaveEdits& save);

}  // namespace deadkeys
