/*
 * Drives TableEditor as a terminal would, one key at a time, and checks what it then reports:
 * selection, entries, message, mode and the configuration text it would write. Each test opens a
 * layout built in memory, sends keys through Press and compares the state. The editor never saves
 * by itself in these tests: Press returns an action, and the caller answers with Saved or
 * SaveFailed. Table bytes are in the layout's code page while messages are UTF-8, so the acute is
 * \xB4 in the one and \xC2\xB4 in the other.
 */
#include "kbdtable/table_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kbdtable/table_export.h"
#include "support/key_printing.h"
#include "support/layout_images.h"

namespace deadkeys {
namespace {

using testing::LayoutFile;

// Acute a, e and space; grave a and space; circumflex space; diaeresis u and space; tilde n
// and space.
const std::string kPairs =
    "\xB4"
    "a\xB4"
    "e\xB4 `a` ^ \xA8u\xA8 ~n~ ";
// One result byte for each pair of kPairs, in the same order, ten in all. Every dead key ends with
// its space entry, which gives the accent itself.
const std::string kResults = "\xE1\xE9\xB4\xE0`^\xFC\xA8\xF1~";

// Keys that are not characters carry 0 as their character.
EditorKey K(EditorKey::Kind kind) { return EditorKey{kind, 0}; }
EditorKey C(char32_t character) { return EditorKey{EditorKey::kCharacter, character}; }

// A refusal fails the test with its reason, but the editor is still dereferenced afterwards, so
// this is only for layouts that must open. The file name given here is the one that the problem
// messages begin with.
TableEditor Opened(const std::string& file, CodePage code_page = CodePage::kWindows1252) {
  TableEditor::Opened opened =
      TableEditor::Open(DecodeCompositionTable(file), EditorSetup{code_page, 1, "KBDSP.TXT"});
  EXPECT_TRUE(opened.editor) << opened.refusal;
  return *opened.editor;
}

TableEditor Sample() { return Opened(LayoutFile(kPairs, kResults)); }

// The keys pressed in turn, with two entries to a drawn row; the last key's action.
EditorAction Press(TableEditor& editor, const std::vector<EditorKey>& keys) {
  // Only up and down depend on the 2, the entries to a row. With it the acute's a and e fill the
  // first row and its space entry stands alone in the second. An action before the last key is
  // overwritten, so a test that needs it must press in separate calls.
  EditorAction action = EditorAction::kNone;
  for (const EditorKey& key : keys) action = editor.Press(key, 2);
  return action;
}

// The bases are put together as raw code page bytes, in table order, for comparison with a
// literal.
std::string Bases(const TableEditor& editor, int dead_key) {
  std::string bases;
  for (const EditorEntry& entry : editor.Table()[dead_key].entries) bases += char(entry.base);
  return bases;
}

std::string Results(const TableEditor& editor, int dead_key) {
  std::string results;
  for (const EditorEntry& entry : editor.Table()[dead_key].entries) results += char(entry.result);
  return results;
}

TEST(TableEditorTest, OpensTheTableAsExportReadsItWithTheFirstEntrySelected) {
  TableEditor editor = Sample();
  EXPECT_EQ(editor.Selection(), (EditorPosition{0, 0}));
  EXPECT_EQ(Bases(editor, 0), "ae ");
  EXPECT_EQ(Results(editor, 0), "\xE1\xE9\xB4");
  // Dead keys are numbered from 0 in the layout's order, so 3 is the diaeresis, after acute, grave
  // and circumflex.
  EXPECT_EQ(editor.Table()[3].byte, 0xA8);
  EXPECT_EQ(Bases(editor, 2), " ");
  EXPECT_EQ(editor.EntryCount(), 10);
  // Ten entries of three bytes make the 30.
  EXPECT_EQ(editor.LayoutLength(), 432 + 2 + 30);  // the kept bytes, count, marker, entries
  // Before any change the editor's text must be exactly what export gives for the same layout, or
  // opening and saving would alter the file.
  EXPECT_EQ(editor.Configuration(),
            ExportConfiguration(DecodeCompositionTable(LayoutFile(kPairs, kResults)),
                                CodePage::kWindows1252)
                .configuration);
  EXPECT_FALSE(editor.Modified());
  EXPECT_EQ(editor.FirstProblem(), "");
}

TEST(TableEditorTest, ATableNoConfigurationCanGiveIsNotOpened) {
  // The acute a gives a zero byte, which the next run would take for the table's marker.
  TableEditor::Opened opened = TableEditor::Open(
      DecodeCompositionTable(LayoutFile(kPairs, std::string("\0", 1) + kResults.substr(1))),
      EditorSetup{CodePage::kWindows1252, 1, "KBDSP.TXT"});
  // No editor comes back, only the reason, which names the entry by number, dead key and base.
  EXPECT_FALSE(opened.editor);
  EXPECT_EQ(opened.refusal,
            "entry 1 (\xC2\xB4 a): its result is a zero byte; no configuration can give this "
            "table");
}

TEST(TableEditorTest, KeysMoveTheSelection) {
  // Positions are dead key and entry, both from 0. The dead keys have 3, 2, 1, 2 and 2 entries, in
  // rows of two. For example, Right then Down goes from {0, 0} to {0, 1} and then to {0, 2},
  // because the second row has no second column.
  struct Case {
    const char* what;
    std::vector<EditorKey> keys;
    EditorPosition selected;
  } cases[] = {
      {"Right to the next entry", {K(EditorKey::kRight)}, {0, 1}},
      {"Right past a dead key's last entry",
       {K(EditorKey::kRight), K(EditorKey::kRight), K(EditorKey::kRight)},
       {1, 0}},
      {"Left at the first entry stays", {K(EditorKey::kLeft)}, {0, 0}},
      {"Left into the previous dead key", {K(EditorKey::kTab), K(EditorKey::kLeft)}, {0, 2}},
      {"Right at the last entry stays",
       {K(EditorKey::kBackTab), K(EditorKey::kRight), K(EditorKey::kRight)},
       {4, 1}},
      {"Tab to the next dead key's first entry",
       {K(EditorKey::kRight), K(EditorKey::kTab)},
       {1, 0}},
      {"Tab from the last dead key to the first",
       {K(EditorKey::kBackTab), K(EditorKey::kTab)},
       {0, 0}},
      {"Shift-Tab from the first to the last", {K(EditorKey::kBackTab)}, {4, 0}},
      {"Down to the next row, same column", {K(EditorKey::kDown)}, {0, 2}},
      {"Down to a shorter row's last entry", {K(EditorKey::kRight), K(EditorKey::kDown)}, {0, 2}},
      {"Down from the last row into the next dead key",
       {K(EditorKey::kDown), K(EditorKey::kDown)},
       {1, 0}},
      {"Down keeps the column where the next dead key has it",
       {K(EditorKey::kTab), K(EditorKey::kRight), K(EditorKey::kDown)},
       {2, 0}},
      {"Up into the previous dead key's last row",
       {K(EditorKey::kTab), K(EditorKey::kRight), K(EditorKey::kUp)},
       {0, 2}},
      {"Up to the row above", {K(EditorKey::kDown), K(EditorKey::kUp)}, {0, 0}},
      {"Up at the top stays", {K(EditorKey::kUp)}, {0, 0}},
      {"Down at the bottom stays",
       {K(EditorKey::kBackTab), K(EditorKey::kDown), K(EditorKey::kDown)},
       {4, 0}},
  };
  // Each case starts with a fresh editor at {0, 0}, so cases do not depend on one another. Moving
  // must neither ask anything of the caller nor count as a change.
  for (const Case& c : cases) {
    TableEditor editor = Sample();
    EXPECT_EQ(Press(editor, c.keys), EditorAction::kNone) << c.what;
    EXPECT_EQ(editor.Selection(), c.selected) << c.what;
    EXPECT_FALSE(editor.Modified()) << c.what;
  }
}

TEST(TableEditorTest, ACharacterSetsTheSelectedResultThroughTheCodePage) {
  TableEditor editor = Sample();
  Press(editor, {K(EditorKey::kRight), C('X')});
  EXPECT_EQ(Results(editor, 0), "\xE1X\xB4");
  EXPECT_EQ(editor.Message(), "\xC2\xB4 e gives X");
  EXPECT_TRUE(editor.Modified());
  // The bases of a dead key form one line and its results the next: 3 + 2 and 3 + 2 bytes make the
  // 10 compared.
  EXPECT_EQ(editor.Configuration().substr(0, 10), "ae \r\n\xE1X\xB4\r\n");

  // The euro sign is 0x80 in Windows-1252.
  Press(editor, {C(U'\u20AC')});
  EXPECT_EQ(Results(editor, 0), "\xE1\x80\xB4");
}

TEST(TableEditorTest, WhatTheConfigurationCannotCarryIsRefusedAndNeverWritten) {
  // The cases meet the two kinds of refusal: a character without a byte in the code page, as a
  // result or as a base, and a byte that exists but that the text of the configuration could not
  // carry.
  struct Case {
    const char* what;
    CodePage code_page;
    std::vector<EditorKey> keys;
    std::string message;
  } cases[] = {
      {"a character outside the code page",
       CodePage::kWindows1252,
       {C(U'\u010D')},
       "Not written: '\xC4\x8D' (U+010D) is not in code page 1252"},
      {"a base outside the code page",
       CodePage::kWindows1252,
       {K(EditorKey::kInsert), C(U'\u010D')},
       "Not written: '\xC4\x8D' (U+010D) is not in code page 1252"},
      // No terminal sends a control character as one, but whatever does meets export's rules.
      {"a byte that would end the configuration",
       CodePage::kWindows1252,
       {C(0x1A)},
       "Not written: entry 1 (\xC2\xB4 a): its result 0x1A would end the configuration file; "
       "no configuration can give this table"},
      {"a carriage return",
       CodePage::kWindows1252,
       {K(EditorKey::kRight), C('\r')},
       "Not written: entry 2 (\xC2\xB4 e): its result is a carriage return, which would end "
       "its line; no configuration can give this table"},
  };
  for (const Case& c : cases) {
    TableEditor editor = Opened(LayoutFile(kPairs, kResults), c.code_page);
    // Kept to show that a refused key leaves no trace: the text is the same and the editor still
    // counts as unmodified.
    std::string before = editor.Configuration();
    Press(editor, c.keys);
    EXPECT_EQ(editor.Message(), c.message) << c.what;
    EXPECT_EQ(editor.Configuration(), before) << c.what;
    EXPECT_FALSE(editor.Modified()) << c.what;
  }
}

TEST(TableEditorTest, InsertAddsAnEntryAfterTheSelectedOneBaseFirst) {
  TableEditor editor = Sample();
  // The insert takes two characters, base then result, and the mode tells which is awaited. The
  // base is only held as pending until the result arrives, so the table has no half entry in
  // between.
  Press(editor, {K(EditorKey::kRight), K(EditorKey::kInsert)});
  EXPECT_EQ(editor.CurrentMode(), TableEditor::Mode::kInsertBase);
  EXPECT_EQ(editor.Message(), "New entry after \xC2\xB4 e: type its base character (Esc cancels)");
  Press(editor, {C('c')});
  EXPECT_EQ(editor.CurrentMode(), TableEditor::Mode::kInsertResult);
  EXPECT_EQ(editor.PendingBase(), 'c');
  Press(editor, {C(U'\u00E7')});
  EXPECT_EQ(editor.CurrentMode(), TableEditor::Mode::kEditing);
  // The new entry follows the e that was selected and becomes the selection itself, ready for a
  // correction. The result ç is stored as its Windows-1252 byte, 0xE7.
  EXPECT_EQ(Bases(editor, 0), "aec ");
  EXPECT_EQ(Results(editor, 0), "\xE1\xE9\xE7\xB4");
  EXPECT_EQ(editor.Selection(), (EditorPosition{0, 2}));
  EXPECT_EQ(editor.Message(), "Added \xC2\xB4 c giving \xC3\xA7");
  EXPECT_EQ(editor.EntryCount(), 11);
}

TEST(TableEditorTest, TheSpaceEntryStaysLast) {
  TableEditor editor = Sample();
  // Inserting at the space entry puts the new one before it.
  Press(editor,
        {K(EditorKey::kTab), K(EditorKey::kRight), K(EditorKey::kInsert), C('e'), C(U'\u00E8')});
  // The grave began as a and space with the space entry, {1, 1}, selected. The new e takes that
  // index and pushes the space entry to {1, 2}.
  EXPECT_EQ(Bases(editor, 1), "ae ");
  EXPECT_EQ(editor.Selection(), (EditorPosition{1, 1}));
  // Right moves from the new e to the space entry, which Delete must then refuse.
  Press(editor, {K(EditorKey::kRight), K(EditorKey::kDelete)});
  EXPECT_EQ(Bases(editor, 1), "ae ");
  EXPECT_EQ(editor.Message(),
            "The space entry stays: it gives what ` and the space bar type; type a character to "
            "change it");
}

TEST(TableEditorTest, ARepeatedBaseIsRefusedAndEscCancelsTheInsert) {
  TableEditor editor = Sample();
  // After a refused base the editor keeps waiting for another, so the insert need not be started
  // again.
  Press(editor, {K(EditorKey::kInsert), C('e')});
  EXPECT_EQ(editor.CurrentMode(), TableEditor::Mode::kInsertBase);
  EXPECT_EQ(editor.Message(),
            "Not added: \xC2\xB4 e is an entry already, and only the first can ever be typed; "
            "type another base (Esc cancels)");
  Press(editor, {C(' ')});
  EXPECT_EQ(editor.CurrentMode(), TableEditor::Mode::kInsertBase) << "the space entry is there";
  // Right is passed over while a base is awaited, and the o after it is taken as that base.
  Press(editor, {K(EditorKey::kRight), C('o')});
  EXPECT_EQ(editor.CurrentMode(), TableEditor::Mode::kInsertResult) << "arrows do not end it";
  // Esc at the second step drops the pending o as well, leaving the table as it was opened.
  Press(editor, {K(EditorKey::kEscape)});
  EXPECT_EQ(editor.CurrentMode(), TableEditor::Mode::kEditing);
  EXPECT_EQ(editor.Message(), "No entry added");
  EXPECT_EQ(Bases(editor, 0), "ae ");
  EXPECT_FALSE(editor.Modified());
}

TEST(TableEditorTest, DeleteRemovesTheSelectedEntry) {
  TableEditor editor = Sample();
  Press(editor, {K(EditorKey::kDelete)});
  EXPECT_EQ(Bases(editor, 0), "e ");
  // The index stays at 0, which is now the e that moved up into the gap.
  EXPECT_EQ(editor.Selection(), (EditorPosition{0, 0}));
  EXPECT_EQ(editor.Message(), "Removed \xC2\xB4 a (it gave \xC3\xA1)");
  EXPECT_EQ(editor.Configuration().substr(0, 8), "e \r\n\xE9\xB4\r\n");
}

TEST(TableEditorTest, UndoAndRedoStepThroughTheChanges) {
  TableEditor editor = Sample();
  std::string opened = editor.Configuration();
  // Three changes: the a now gives X, an entry c giving Y is added after e, and that entry is
  // deleted again. Moving and the two steps of the insert are not changes by themselves, so three
  // undos lead back to the start.
  Press(editor, {C('X'), K(EditorKey::kRight), K(EditorKey::kInsert), C('c'), C('Y'),
                 K(EditorKey::kDelete)});
  ASSERT_EQ(Bases(editor, 0), "ae ");
  ASSERT_EQ(Results(editor, 0), "X\xE9\xB4");
  Press(editor, {K(EditorKey::kUndo)});
  // Undoing the delete brings c back at its old place and selects it. The message describes the
  // change that was undone, not what undoing did.
  EXPECT_EQ(Bases(editor, 0), "aec ");
  EXPECT_EQ(editor.Message(), "Undone: removed \xC2\xB4 c (it gave Y)");
  EXPECT_EQ(editor.Selection(), (EditorPosition{0, 2}));
  Press(editor, {K(EditorKey::kUndo), K(EditorKey::kUndo)});
  EXPECT_EQ(editor.Configuration(), opened);
  // Modified follows the content as against the opened state, not whether something was ever
  // typed.
  EXPECT_FALSE(editor.Modified()) << "back where it was opened";
  Press(editor, {K(EditorKey::kUndo)});
  EXPECT_EQ(editor.Message(), "Nothing to undo");
  // Redo starts with the earliest undone change, the X on a. The insert and the delete are still
  // waiting to be redone when the Z below discards them.
  Press(editor, {K(EditorKey::kRedo)});
  EXPECT_EQ(Results(editor, 0), "X\xE9\xB4");
  EXPECT_EQ(editor.Message(), "Redone: \xC2\xB4 a gives X");
  // A new change ends what could be redone.
  Press(editor, {K(EditorKey::kTab), C('Z'), K(EditorKey::kRedo)});
  EXPECT_EQ(editor.Message(), "Nothing to redo");
  EXPECT_EQ(Results(editor, 1), "Z`");
}

TEST(TableEditorTest, AnEntryPastTheLayoutsRoomIsRefusedWhenTyped) {
  // 255 entries: the count byte holds no more.
  TableEditor full = Opened(testing::FullTableLayout());
  ASSERT_EQ(full.EntryCount(), 255);
  // The refusal comes at the Insert key itself, before a base is asked for, so nobody types an
  // entry that cannot be kept.
  Press(full, {K(EditorKey::kInsert)});
  EXPECT_EQ(full.CurrentMode(), TableEditor::Mode::kEditing);
  EXPECT_EQ(full.Message(),
            "No room for another entry: with one more, the configuration gives 256 entries; a "
            "layout holds at most 255");

  // A table so late in the file that four more entries fill it to 32 767 bytes.
  TableEditor late = Opened(
      LayoutFile("\xB4 ` ^ \xA8 ~ ", "\xB4`^\xA8~", testing::kUsualDeadKeys, 32767 - 9 * 3 + 1));
  // Five entries become nine. The table's last argument places them so that nine entries of three
  // bytes start at position 32767 - 27 + 1 = 32741 and end exactly at 32767; a tenth would reach
  // 32770.
  for (char base : std::string("abcd")) Press(late, {K(EditorKey::kInsert), C(base), C('x')});
  EXPECT_EQ(late.LayoutLength(), 32767);
  Press(late, {K(EditorKey::kInsert)});
  EXPECT_EQ(late.Message(),
            "No room for another entry: with one more, the new layout would have 32 770 bytes; a "
            "layout file holds at most 32 767");
}

TEST(TableEditorTest, TheVerdictIsKbdtableChecksOnTheConfiguration) {
  TableEditor editor = Sample();
  // Ã and © side by side are how é looks in UTF-8.
  Press(editor, {C(U'\u00C3'), K(EditorKey::kRight), C(U'\u00A9')});
  EXPECT_EQ(editor.FirstProblem().substr(0, 32), "KBDSP.TXT:2: the line looks like");
  EXPECT_EQ(editor.MoreProblems(), 0);
  // One undo takes back only the ©, and that is enough, since 0xC3 followed by 0xB4's neighbour of
  // old, 0xE9, is no longer the suspicious pair.
  Press(editor, {K(EditorKey::kUndo)});
  EXPECT_EQ(editor.FirstProblem(), "");

  // A base repeated in the layout: only its first entry is typed.
  TableEditor repeated =
      Opened(LayoutFile("\xB4"
                        "a\xB4"
                        "a\xB4 ` ^ \xA8 ~ ",
                        "\xE1xy`^\xA8~"));
  EXPECT_EQ(repeated.FirstProblem(),
            "KBDSP.TXT:1: base character 'a' (0x61) at position 2 repeats position 1; only the "
            "first can ever be typed");
}

TEST(TableEditorTest, EscLeavesAndAsksFirstWhenThereAreUnsavedChanges) {
  TableEditor unchanged = Sample();
  EXPECT_EQ(Press(unchanged, {K(EditorKey::kEscape)}), EditorAction::kQuit);

  TableEditor editor = Sample();
  // With unsaved changes the first Esc only raises the question, so the caller gets no action yet.
  EXPECT_EQ(Press(editor, {C('X'), K(EditorKey::kEscape)}), EditorAction::kNone);
  EXPECT_EQ(editor.CurrentMode(), TableEditor::Mode::kQuitQuestion);
  EXPECT_EQ(editor.Message(),
            "Save the changes before leaving? y saves, n discards them, Esc goes back");
  // Neither key answers the question or reaches the table behind it.
  EXPECT_EQ(Press(editor, {C('q'), K(EditorKey::kLeft)}), EditorAction::kNone)
      << "other keys wait for an answer";
  EXPECT_EQ(Press(editor, {K(EditorKey::kEscape)}), EditorAction::kNone);
  EXPECT_EQ(editor.CurrentMode(), TableEditor::Mode::kEditing);
  // The caller would leave at kQuit; the editor itself stays at the question, which is why the Y
  // of the next step can still answer it. Capital letters count as well.
  EXPECT_EQ(Press(editor, {K(EditorKey::kEscape), C('n')}), EditorAction::kQuit);
  EXPECT_EQ(Press(editor, {C('Y')}), EditorAction::kSaveAndQuit);
  // A failed save must not lose anything: the editor goes back to editing with the changes still
  // marked as unsaved.
  editor.SaveFailed("Not saved: the disk is full");
  EXPECT_EQ(editor.CurrentMode(), TableEditor::Mode::kEditing);
  EXPECT_TRUE(editor.Modified());

  // Press only asks for the save. The changes stop counting as unsaved when the caller reports
  // success through Saved, and after that Esc leaves without a question.
  EXPECT_EQ(Press(editor, {K(EditorKey::kSave)}), EditorAction::kSave);
  editor.Saved("saved");
  EXPECT_FALSE(editor.Modified());
  EXPECT_EQ(editor.Message(), "saved");
  EXPECT_EQ(Press(editor, {K(EditorKey::kEscape)}), EditorAction::kQuit);
}

}  // namespace
}  // namespace deadkeys
