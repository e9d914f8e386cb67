/*
 * Turns the editor's model into the rows of one window. EditorRows builds the count, verdict and
 * message first, because the rows they take decide how many are left for the table. BodyRows then
 * lays out the whole table and notes where the selection fell, and Scroll moves the caller's view
 * just enough to show it. Widths are counted in characters rather than bytes throughout, and cell
 * widths come from one shape shared by drawing and EntriesPerRow, so that Up and Down agree with
 * the rows on screen.
 */
#include "kbdtable/table_editor_screen.h"

#include <algorithm>
#include <string>

#include "kbdtable/key_names.h"
#include "layout/layout_format.h"
#include "services/text/hex.h"

namespace deadkeys {

namespace {

constexpr int kIndent = 2;
constexpr int kCellGap = 2;
constexpr int kMostRowsOfAVerdict = 2;  // the rows a long verdict or message may take
constexpr int kMostRowsOfAMessage = 3;

// Stands in the message rows while there is no message. Its 104 columns take two rows in a window
// 60 wide.
constexpr const char* kHelp =
    "Arrows, Tab move; type a result; Ins adds, Del removes; Ctrl-Z undo, Ctrl-Y redo, "
    "Ctrl-S save, Esc quits";

// UTF-8 continuation bytes have the form 10xxxxxx. In á, the bytes C3 A1, only A1 is one, so the
// character counts as one column.
bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

int Columns(std::string_view text) {
  return static_cast<int>(
      std::count_if(text.begin(), text.end(), [](char byte) { return !IsContinuation(byte); }));
}

// A count of zero or less adds nothing; a negative one cast to size_t would ask for a huge string.
void Pad(std::string& out, int columns) {
  if (columns > 0) out.append(static_cast<std::size_t>(columns), ' ');
}

// The text in rows of at most `width` columns, broken at blanks where it can be, and at most
// `most` rows: the rest of the last one is cut by the window.
std::vector<std::string> Wrapped(std::string_view text, int width, int most) {
  std::vector<std::string> rows;
  while (!text.empty() && static_cast<int>(rows.size()) < most) {
    // The last row allowed takes all the remaining text unbroken, so it may be wider than `width`.
    if (static_cast<int>(rows.size()) + 1 == most || Columns(text) <= width) {
      rows.emplace_back(text);
      break;
    }
    // The byte where column `width` starts, then back to the blank before it.
    std::size_t cut = 0;
    for (int column = 0; cut < text.size(); ++cut) {
      if (IsContinuation(text[cut])) continue;
      if (column++ == width) break;
    }
    // The search includes the byte at `cut`, so a word that exactly fills the row stays whole: at
    // width 5, "abcde fg" is cut at 5 and gives "abcde" and "fg".
    std::size_t blank = text.rfind(' ', cut);
    // With no blank to break at, the word is split at `width`. A blank at 0 is passed over, since
    // breaking there would give an empty row.
    if (blank != std::string_view::npos && blank > 0) cut = blank;
    rows.emplace_back(text.substr(0, cut));
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  return rows;
}

std::string Heading(const TableEditor& editor, int number, const EditorDeadKey& dead_key) {
  CodePage code_page = editor.Setup().code_page;
  std::string heading =
      "Dead key " + std::to_string(number) + ": " + ShowByte(code_page, dead_key.byte);
  if (std::optional<std::string> accent = AccentName(code_page, dead_key.byte)) {
    heading += " " + *accent;
  }
  std::size_t entries = dead_key.entries.size();
  heading += " (" + HexByte(dead_key.byte) + "), " + std::to_string(entries) +
             (entries == 1 ? " entry" : " entries");
  return heading;
}

// How wide a cell's base and result are: as wide as the widest the table shows (a byte in hex
// takes four columns), so that the cells of a dead key's rows line up.
struct CellShape {
  int base = 1;
  int result = 1;

  int Width() const { return base + 1 + result; }
};

// Measures the whole table, not one dead key, so a single result shown in hex widens every cell
// and may lower the number of entries in a row.
CellShape ShapeOf(const TableEditor& editor) {
  CellShape shape;
  CodePage code_page = editor.Setup().code_page;
  for (const EditorDeadKey& dead_key : editor.Table()) {
    for (const EditorEntry& entry : dead_key.entries) {
      shape.base = std::max(shape.base, Columns(BaseKeyShown(code_page, entry.base)));
      shape.result = std::max(shape.result, Columns(ShowByte(code_page, entry.result)));
    }
  }
  return shape;
}

// The last cell has no gap after it, so one gap is added to the room before dividing. With 60
// columns and cells 3 wide, (60 - 2 + 2) / 5 gives 12: 36 columns of cells, 22 of gaps and 2 of
// indent. At least 1 is returned, which BodyRows needs to advance.
int PerRow(const CellShape& shape, int columns) {
  return std::max(1, (columns - kIndent + kCellGap) / (shape.Width() + kCellGap));
}

// "    a á": the base right-aligned and the result left-aligned.
void AppendCell(std::string& row, CodePage code_page, const CellShape& shape,
                const EditorEntry& entry) {
  std::string base = BaseKeyShown(code_page, entry.base);
  std::string result = ShowByte(code_page, entry.result);
  Pad(row, shape.base - Columns(base));
  row += base;
  row += ' ';
  row += result;
  Pad(row, shape.result - Columns(result));
}

struct Body {
  std::vector<TextRow> rows;
  int selected_row = 0;
  int selected_heading = 0;  // the heading of the selected entry's dead key
};

Body BodyRows(const TableEditor& editor, int columns) {
  Body body;
  CellShape shape = ShapeOf(editor);
  std::size_t per_row = static_cast<std::size_t>(PerRow(shape, columns));
  CodePage code_page = editor.Setup().code_page;
  EditorPosition selection = editor.Selection();
  for (int group = 0; group < static_cast<int>(editor.Table().size()); ++group) {
    const EditorDeadKey& dead_key = editor.Table()[group];
    if (group == selection.dead_key) body.selected_heading = static_cast<int>(body.rows.size());
    body.rows.push_back({Heading(editor, group + 1, dead_key)});
    for (std::size_t first = 0; first < dead_key.entries.size(); first += per_row) {
      TextRow row{std::string(kIndent, ' ')};
      std::size_t end = std::min(dead_key.entries.size(), first + per_row);
      for (std::size_t i = first; i < end; ++i) {
        if (i > first) Pad(row.text, kCellGap);
        if (group == selection.dead_key && static_cast<int>(i) == selection.entry) {
          // The mark is in columns, taken before the cell is appended, and covers its padding too.
          row.mark_begin = Columns(row.text);
          row.mark_end = row.mark_begin + shape.Width();
          // The row is not in the body yet; the present size is the index it will get.
          body.selected_row = static_cast<int>(body.rows.size());
        }
        AppendCell(row.text, code_page, shape, dead_key.entries[i]);
      }
      body.rows.push_back(std::move(row));
    }
  }
  return body;
}

// Scrolls as little as keeps the selected entry in sight, with its dead key's heading when the
// entry is in its first row.
void Scroll(EditorView& view, const Body& body, int height) {
  // The highest row that must be visible: the heading if the selection is right below it,
  // otherwise the selected row itself.
  int highest =
      body.selected_row == body.selected_heading + 1 ? body.selected_heading : body.selected_row;
  int lowest = body.selected_row;
  if (view.top > highest) view.top = highest;
  // With top 10, height 5 and row 20 selected, top becomes 16 and row 20 is drawn last.
  if (view.top + height <= lowest) view.top = lowest - height + 1;
  // Keeps blank rows from showing below the table while rows above are hidden, as after a deletion
  // or when the window grows.
  view.top = std::clamp(view.top, 0, std::max(0, static_cast<int>(body.rows.size()) - height));
}

std::string CountRow(const TableEditor& editor) {
  std::string row = std::to_string(editor.EntryCount()) + " of " +
                    std::to_string(layout_format::kMaxEntries) + " entries, the layout " +
                    std::to_string(editor.LayoutLength()) + " of " +
                    std::to_string(layout_format::kMaxFileLength) + " bytes";
  if (editor.Modified()) row += "; not saved";
  return row;
}

std::string Verdict(const TableEditor& editor) {
  if (editor.FirstProblem().empty()) return "Check: no problems found";
  std::string verdict = "Check: " + editor.FirstProblem();
  if (int more = editor.MoreProblems()) {
    verdict += " (and " + std::to_string(more) + (more == 1 ? " more problem)" : " more problems)");
  }
  return verdict;
}

void AddWrapped(std::vector<TextRow>& rows, std::string_view text, int width, int most,
                bool marked) {
  for (std::string& line : Wrapped(text, width, most)) {
    // Measured before the line is moved into its row. Unmarked rows get the empty range 0 to 0.
    int columns = Columns(line);
    rows.push_back({std::move(line), 0, marked ? columns : 0});
  }
}

std::vector<TextRow> TooSmallRows(const TableEditor& editor, WindowSize window) {
  std::vector<TextRow> rows;
  std::string text = "The window is " + std::to_string(window.columns) + " x " +
                     std::to_string(window.rows) + "; the editor needs at least " +
                     std::to_string(kEditorMinimumColumns) + " x " +
                     std::to_string(kEditorMinimumRows) +
                     " (columns x rows). Make it larger, or press Esc to leave.";
  for (std::string& line : Wrapped(text, window.columns, window.rows)) {
    rows.push_back({std::move(line)});
  }
  if (editor.CurrentMode() == TableEditor::Mode::kQuitQuestion && window.rows > 0) {
    // The question takes the last row, even if that drops part of the notice, because its answer
    // is still accepted in a window this small.
    rows.resize(static_cast<std::size_t>(window.rows - 1));
    rows.push_back({editor.Message()});
  }
  return rows;
}

}  // namespace

bool EditorFits(WindowSize window) {
  return window.columns >= kEditorMinimumColumns && window.rows >= kEditorMinimumRows;
}

// Must measure as BodyRows does, or Up and Down would land in another column than the one drawn.
int EntriesPerRow(const TableEditor& editor, int columns) {
  return PerRow(ShapeOf(editor), columns);
}

std::vector<TextRow> EditorRows(const TableEditor& editor, std::string_view title,
                                WindowSize window, EditorView& view) {
  if (!EditorFits(window)) return TooSmallRows(editor, window);
  std::vector<TextRow> bottom;
  bottom.push_back({CountRow(editor)});
  // The verdict is a temporary string; the rows hold copies of its text, so nothing refers to it
  // after the call.
  AddWrapped(bottom, Verdict(editor), window.columns, kMostRowsOfAVerdict, false);
  bool question = editor.CurrentMode() == TableEditor::Mode::kQuitQuestion;
  AddWrapped(bottom, editor.Message().empty() ? kHelp : editor.Message(), window.columns,
             kMostRowsOfAMessage, question);

  std::vector<TextRow> rows;
  rows.push_back({"kbdtable edit: " + std::string(title)});
  Body body = BodyRows(editor, window.columns);
  // The bottom takes at most 1 + 2 + 3 rows, so the smallest window of 12 leaves 5 for the table.
  int height = window.rows - 1 - static_cast<int>(bottom.size());
  Scroll(view, body, height);
  for (int i = view.top; i < view.top + height; ++i) {
    // Blank rows fill a short table, so the bottom rows stay at the window's lower edge.
    rows.push_back(i < static_cast<int>(body.rows.size()) ? std::move(body.rows[i]) : TextRow{});
  }
  for (TextRow& row : bottom) rows.push_back(std::move(row));
  return rows;
}

}  // namespace deadkeys
