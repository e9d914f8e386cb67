/*
 * Loops over drawing, reading a key and passing it to the model, which answers with an action;
 * saving and leaving are carried out here.
 */
#include "kbdtable/table_editor_session.h"

#include "kbdtable/table_editor_screen.h"

namespace deadkeys {

EditorEnding RunTableEditor(TableEditor& editor, EditorTerminal& terminal, std::string_view title,
                            const SaveEdits& save) {
  EditorView view;
  for (;;) {
    // One size serves both the drawing and the key, so Up and Down follow the rows shown even if
    // the window changes meanwhile.
    WindowSize window = terminal.Size();
    terminal.Show(EditorRows(editor, title, window, view));
    EditorKey key = terminal.ReadKey();
    if (key.kind == EditorKey::kEndOfInput || key.kind == EditorKey::kReadFailed) {
      return EditorEnding::kInputEnded;
    }
    // A window too small to show the table takes only what leads out of it.
    bool leaving =
        key.kind == EditorKey::kEscape || editor.CurrentMode() == TableEditor::Mode::kQuitQuestion;
    if (!EditorFits(window) && !leaving) continue;
    EditorAction action = editor.Press(key, EntriesPerRow(editor, window.columns));
    if (action == EditorAction::kSave || action == EditorAction::kSaveAndQuit) {
      EditorSave saved = save(editor.Configuration());
      if (!saved.saved) {
        editor.SaveFailed(std::move(saved.message));
        // A failed save also calls off the leaving in kSaveAndQuit, so the edits stay open.
        continue;
      }
      editor.Saved(std::move(saved.message));
    }
    if (action == EditorAction::kQuit || action == EditorAction::kSaveAndQuit) {
      return EditorEnding::kLeft;
    }
  }
}

}  // namespace deadkeys
