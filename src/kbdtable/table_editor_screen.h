// The editor's window drawn from the model as rows of text (UTF-8, one column a character): a
// title, the five dead keys each with its entries in rows of cells (the selected one
// highlighted), scrolled to keep the selection in sight; then the entry count against the
// limits, kbdtable check's verdict, and the message or prompt of the last key (or the keys'
// help). A window too small for it gets a row that says so instead.
#pragma once

#include <string_view>
#include <vector>

#include "kbdtable/table_editor.h"
#include "services/host/editor_terminal.h"

namespace deadkeys {

inline constexpr int kEditorMinimumColumns = 60;
inline constexpr int kEditorMinimumRows = 12;

// What the window showed last: its first row of dead keys and entries, kept between draws so
// that it scrolls only as far as the selection needs.
struct EditorView {
  int top = 0;
};

bool EditorFits(WindowSize window);
// How many entries a row of a dead key holds in a window this wide.
int EntriesPerRow(const TableEditor& editor, int columns);

std::vector<TextRow> EditorRows(const TableEditor& editor, std::string_view title,
                                WindowSize window, EditorView& view);

}  // namespace deadkeys
