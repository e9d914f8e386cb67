// Whole runs of `kbdtable edit` on an in-memory drive and a fake terminal: keys in, screens
// row by row and files byte by byte out.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "kbdtable/composition_table.h"
#include "kbdtable/kbdtable_program.h"
#include "kbdtable/rewrite_preview.h"
#include "kbdtable/table_export.h"
#include "support/fake_editor_terminal.h"
#include "support/layout_images.h"
#include "support/memory_host_files.h"
#include "support/sample_drive.h"

namespace deadkeys {
namespace {

const std::string kLayout = "/d/WINDOWS/SYSTEM/KBDSP.KBD";
const std::string kConfiguration = "/d/WINDOWS/SYSTEM/KBDSP.TXT";
const std::string kHistory = "/state/deadkeys";

// The rows as one text, a blank between them: a message reads the same wherever it wraps.
std::string Joined(const std::vector<TextRow>& rows) {
  std::string text;
  for (const TextRow& row : rows) {
    std::string_view line = row.text;
    if (line.empty()) continue;
    text += (text.empty() ? "" : " ") + std::string(line.substr(0, line.find_last_not_of(' ') + 1));
  }
  return text;
}

bool Shows(const std::vector<TextRow>& rows, const std::string& text) {
  return Joined(rows).find(text) != std::string::npos;
}

// The rows that show a highlight.
std::vector<int> Marked(const std::vector<TextRow>& rows) {
  std::vector<int> marked;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].mark_end > rows[i].mark_begin) marked.push_back(int(i));
  }
  return marked;
}

std::vector<std::string> Text(const std::vector<TextRow>& rows) {
  std::vector<std::string> text;
  for (const TextRow& row : rows)
    text.push_back(row.text.substr(0, row.text.find_last_not_of(' ') + 1));
  return text;
}

// How many cells a row of entries shows: its bases and results are apart by blanks.
int EntriesPerRowShown(const TextRow& row) {
  int words = 0;
  bool in_word = false;
  for (char byte : row.text) {
    if (byte != ' ' && !in_word) ++words;
    in_word = byte != ' ';
  }
  return words / 2;
}

class KbdtableEditorTest : public ::testing::Test {
 protected:
  KbdtableEditorTest() {
    drive_.PutFile(kLayout, testing::SampleFile("WINDOWS/SYSTEM/KBDSP.KBD"));
    drive_.PutFile(kConfiguration, testing::SampleFile("WINDOWS/SYSTEM/KBDSP.TXT"));
  }

  int Run(const std::vector<std::string>& arguments) {
    out_.str("");
    err_.str("");
    KbdtableHost host{drive_, out_, err_};
    host.history_place = {kHistory, ""};
    host.open_editor_terminal = [this](std::string* why_not) -> std::unique_ptr<EditorTerminal> {
      if (no_terminal_) {
        *why_not = "standard input is not a terminal";
        return nullptr;
      }
      if (while_editing_) while_editing_();
      return screen_.Open();
    };
    return RunKbdtable(arguments, host);
  }

  int RunOnDrive() { return Run({"edit", "--drive-c", "/d", "--keyboard", "1"}); }

  std::string File(const std::string& path) const { return drive_.FileBytes(path).value_or(""); }

  // The result the layout's table gives for a dead key (1-based) and a base; none for none.
  std::optional<std::uint8_t> Gives(const std::string& layout, int dead_key, char base) const {
    CompositionTable table = DecodeCompositionTable(layout);
    for (const TableEntry& entry : table.entries) {
      if (entry.dead_key == table.dead_keys.At(dead_key) && entry.base == std::uint8_t(base)) {
        return entry.result;
      }
    }
    return std::nullopt;
  }

  MemoryHostFiles drive_;
  testing::FakeEditorScreen screen_;
  bool no_terminal_ = false;
  // What another program does to the files once the editor has read them.
  std::function<void()> while_editing_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(KbdtableEditorTest, AnEditSavedOnTheDriveIsWhatDeadkeysRebuilds) {
  screen_.Press(EditorKey::kRight);
  screen_.Type("X");
  screen_.Press(EditorKey::kInsert);
  screen_.Type("c\u00E7");
  screen_.Press(EditorKey::kSave);
  screen_.Press(EditorKey::kEscape);
  ASSERT_EQ(RunOnDrive(), 0) << err_.str();
  EXPECT_FALSE(screen_.open) << "the terminal is given back";

  std::string layout = File(kLayout);
  std::string configuration = File(kConfiguration);
  EXPECT_EQ(Gives(layout, 1, 'e'), 'X');
  EXPECT_EQ(Gives(layout, 1, 'c'), 0xE7);
  EXPECT_EQ(Gives(layout, 1, 'a'), 0xE1) << "the rest stays";
  // The configuration is what export writes from the new layout ...
  ExportResult exported =
      ExportConfiguration(DecodeCompositionTable(layout), CodePage::kWindows1252);
  EXPECT_EQ(configuration, exported.configuration);
  EXPECT_EQ(configuration.substr(0, 20), "aeciouy \r\n\xE1X\xE7\xED\xF3\xFA\xFD\xB4\r\n");
  // ... and deadkeys run on the two files writes the layout again byte for byte.
  RewritePreview rebuilt =
      PreviewRewrite(DecodeCompositionTable(layout), configuration, kKnownLayouts.front(), false);
  ASSERT_TRUE(rebuilt.accepted) << rebuilt.refusal;
  EXPECT_EQ(rebuilt.new_image.View(), layout);
  EXPECT_EQ(out_.str(), kLayout + ": updated from " + kConfiguration +
                            " for the Spanish layout, 30 entries before and 31 after; to undo it: "
                            "kbdtable undo " +
                            kLayout + "\n");
  EXPECT_EQ(err_.str(), "");
}

TEST_F(KbdtableEditorTest, LeavingWithoutSavingChangesNothing) {
  std::string layout = File(kLayout);
  std::string configuration = File(kConfiguration);
  screen_.Press(EditorKey::kRight);
  screen_.Type("X");
  screen_.Press(EditorKey::kEscape);
  screen_.Type("n");
  ASSERT_EQ(RunOnDrive(), 0) << err_.str();
  EXPECT_EQ(File(kLayout), layout);
  EXPECT_EQ(File(kConfiguration), configuration);
  EXPECT_EQ(out_.str(), kLayout + ": left without saving the changes\n");
}

TEST_F(KbdtableEditorTest, TheScreenShowsTheDeadKeysTheirEntriesTheCountAndTheVerdict) {
  screen_.Press(EditorKey::kRight);
  ASSERT_EQ(RunOnDrive(), 1) << "the keys ran out";
  std::vector<std::string> rows = screen_.LastText();
  std::vector<std::string> expected = {
      "kbdtable edit: /d/WINDOWS/SYSTEM/KBDSP.KBD (Spanish layout, Windows-1252)",
      "Dead key 1: \xC2\xB4 acute (0xB4), 7 entries",
      "      a \xC3\xA1      e \xC3\xA9      i \xC3\xAD      o \xC3\xB3      u \xC3\xBA      y "
      "\xC3\xBD  space \xC2\xB4",
      "Dead key 2: ` grave (0x60), 6 entries",
      "      a \xC3\xA0      e \xC3\xA8      i \xC3\xAC      o \xC3\xB2      u \xC3\xB9  space `",
      "Dead key 3: ^ circumflex (0x5E), 6 entries",
      "      a \xC3\xA2      e \xC3\xAA      i \xC3\xAE      o \xC3\xB4      u \xC3\xBB  space ^",
      "Dead key 4: \xC2\xA8 diaeresis (0xA8), 7 entries",
      "      a \xC3\xA4      e \xC3\xAB      i \xC3\xAF      o \xC3\xB6      u \xC3\xBC      y "
      "\xC3\xBF  space \xC2\xA8",
      "Dead key 5: ~ tilde (0x7E), 4 entries",
      "      a \xC3\xA3      o \xC3\xB5      n \xC3\xB1  space ~",
  };
  expected.resize(20);
  expected.push_back("30 of 255 entries, the layout 524 of 32767 bytes");
  expected.push_back("Check: no problems found");
  expected.push_back("Arrows, Tab move; type a result; Ins adds, Del removes; Ctrl-Z undo, Ctrl-Y");
  expected.push_back("redo, Ctrl-S save, Esc quits");
  EXPECT_EQ(rows, expected);
  // The selected entry, acute e, is the one highlighted.
  EXPECT_EQ(screen_.LastRow(2).mark_begin, 11);
  EXPECT_EQ(screen_.LastRow(2).mark_end, 18);
  EXPECT_EQ(Marked(screen_.shown.back()), std::vector<int>{2});
  // The first screen said what the save would replace.
  EXPECT_TRUE(Shows(screen_.shown.front(),
                    kConfiguration + " holds another table than the layout; Ctrl-S replaces it"));
}

TEST_F(KbdtableEditorTest, ChangesShowAtOnceWithTheCountTheVerdictAndTheMessage) {
  screen_.Press(EditorKey::kRight);
  screen_.Type("\u00C3");
  screen_.Press(EditorKey::kRight);
  screen_.Type("\u00A9");
  screen_.Press(EditorKey::kInsert);
  ASSERT_EQ(RunOnDrive(), 1);
  std::vector<std::string> rows = screen_.LastText();
  EXPECT_EQ(rows[2].substr(0, 30), "      a \xC3\xA1      e \xC3\x83      i \xC2\xA9");
  EXPECT_EQ(rows[20], "30 of 255 entries, the layout 524 of 32767 bytes; not saved");
  EXPECT_TRUE(Shows(screen_.shown.back(),
                    "Check: /d/WINDOWS/SYSTEM/KBDSP.TXT:2: the line looks like UTF-8 ('\xC3\xA9' "
                    "as C3 A9 at position 2)"));
  EXPECT_EQ(rows.back(), "New entry after \xC2\xB4 i: type its base character (Esc cancels)");
}

TEST_F(KbdtableEditorTest, ALongTableScrollsToKeepTheSelectionInSight) {
  drive_.PutFile(kLayout, testing::FullTableLayout());
  screen_.window = {12, 60};
  for (int i = 0; i < 8; ++i) screen_.Press(EditorKey::kDown);
  screen_.Press(EditorKey::kBackTab);
  ASSERT_EQ(RunOnDrive(), 1);
  // Bytes shown in hex widen every cell: five to a row, eleven rows to a dead key.
  EXPECT_EQ(EntriesPerRowShown(screen_.shown[0][2]), 5);
  EXPECT_EQ(screen_.shown[0][1].text, "Dead key 1: \xC2\xB4 acute (0xB4), 51 entries");
  for (std::size_t i = 0; i < screen_.shown.size(); ++i) {
    ASSERT_EQ(Marked(screen_.shown[i]).size(), 1u) << "screen " << i << ": the selection in sight";
  }
  // Down to the ninth row: the heading and the first rows have gone up.
  const std::vector<TextRow>& down = screen_.shown[8];
  EXPECT_EQ(Marked(down).front(), 7) << "on the last row of the table's part";
  EXPECT_EQ(down[7].text.substr(0, 7), "      o") << "the ninth row, from the 41st entry";
  EXPECT_EQ(down[1].text.substr(0, 7), "      K") << "the third row at the top";
  // Shift-Tab to the last dead key: its first entry, its heading just above.
  const std::vector<TextRow>& last = screen_.shown[9];
  int selected = Marked(last).front();
  EXPECT_EQ(last[selected - 1].text, "Dead key 5: ~ tilde (0x7E), 51 entries");
  EXPECT_EQ(last[selected].mark_begin, 2);
}

TEST_F(KbdtableEditorTest, AWindowTooSmallSaysSoAndWaitsForAResize) {
  screen_.window = {10, 50};
  screen_.Type("X");  // not taken while the table cannot be seen
  screen_.Resize({24, 80});
  screen_.Press(EditorKey::kRight);
  screen_.Resize({11, 80});
  screen_.Press(EditorKey::kEscape);
  ASSERT_EQ(RunOnDrive(), 0);
  EXPECT_EQ(Text(screen_.shown[0]),
            (std::vector<std::string>{"The window is 50 x 10; the editor needs at least",
                                      "60 x 12 (columns x rows). Make it larger, or press",
                                      "Esc to leave."}));
  EXPECT_EQ(screen_.shown[1].size(), 3u) << "the X changed nothing";
  EXPECT_EQ(screen_.shown[2][2].mark_begin, 2) << "the table, its first entry selected";
  EXPECT_EQ(screen_.shown[3][2].mark_begin, 11) << "Right moved the selection";
  EXPECT_EQ(screen_.shown[4][0].text.substr(0, 21), "The window is 80 x 11");
  EXPECT_EQ(out_.str(), kLayout + ": not changed\n") << "Esc left, as nothing changed";
}

TEST_F(KbdtableEditorTest, TheQuestionBeforeLeavingIsHighlighted) {
  screen_.Type("X");
  screen_.Press(EditorKey::kEscape);
  ASSERT_EQ(RunOnDrive(), 1);
  const TextRow& question = screen_.LastRow(23);
  EXPECT_EQ(question.text,
            "Save the changes before leaving? y saves, n discards them, Esc goes back");
  EXPECT_EQ(question.mark_begin, 0);
  EXPECT_EQ(question.mark_end, 72);
  EXPECT_EQ(err_.str(),
            "kbdtable: edit: the keys could not be read: no more keys; the changes were not "
            "saved\n");
}

TEST_F(KbdtableEditorTest, YesToTheQuestionSavesAndLeaves) {
  screen_.Type("X");
  screen_.Press(EditorKey::kEscape);
  screen_.Type("y");
  ASSERT_EQ(RunOnDrive(), 0) << err_.str();
  EXPECT_EQ(Gives(File(kLayout), 1, 'a'), 'X');
  EXPECT_EQ(File(kConfiguration).substr(0, 18), "aeiouy \r\nX\xE9\xED\xF3\xFA\xFD\xB4\r\n");
}

TEST_F(KbdtableEditorTest, ALayoutAloneIsSavedAndTheConfigurationNamed) {
  std::string configuration = File(kConfiguration);
  screen_.Type("X");
  screen_.Press(EditorKey::kSave);
  screen_.Press(EditorKey::kEscape);
  ASSERT_EQ(Run({"edit", kLayout}), 0) << err_.str();
  EXPECT_EQ(Gives(File(kLayout), 1, 'a'), 'X');
  EXPECT_EQ(File(kConfiguration), configuration) << "no configuration written";
  std::string saved = kLayout +
                      ": updated from the edited table for the Spanish layout, 30 entries before "
                      "and 30 after; to undo it: kbdtable undo " +
                      kLayout + "; no configuration written (give " + kConfiguration +
                      " after the layout, or -o, to write one)";
  EXPECT_TRUE(Shows(screen_.shown[2], saved)) << Joined(screen_.shown[2]);
  EXPECT_EQ(out_.str(), saved + "\n");

  // With -o the configuration goes there.
  screen_.Type("Y");
  screen_.Press(EditorKey::kSave);
  screen_.Press(EditorKey::kEscape);
  ASSERT_EQ(Run({"edit", kLayout, "-o", "/d/new.txt"}), 0) << err_.str();
  EXPECT_EQ(File("/d/new.txt").substr(0, 10), "aeiouy \r\nY");
}

TEST_F(KbdtableEditorTest, ASaveThePlanRefusesWritesNothing) {
  // A Portuguese layout's table, edited as the Spanish one: the plan asks about the version.
  drive_.PutFile(kLayout, testing::SampleFile("WINDOWS/SYSTEM/KBDPO.KBD"));
  std::string layout = File(kLayout);
  std::string configuration = File(kConfiguration);
  screen_.Type("X");
  screen_.Press(EditorKey::kSave);
  ASSERT_EQ(RunOnDrive(), 1);
  std::string refusal =
      "its composition table starts at position 436, not at 435 as in the Spanish layout; give "
      "--other-version to rewrite it anyway";
  EXPECT_TRUE(Shows(screen_.shown[0], "Ctrl-S will be refused: " + refusal))
      << Joined(screen_.shown[0]);
  EXPECT_TRUE(Shows(screen_.shown[2], "Not saved: " + refusal)) << Joined(screen_.shown[2]);
  EXPECT_EQ(File(kLayout), layout);
  EXPECT_EQ(File(kConfiguration), configuration);

  // --other-version is the dialogue's s.
  screen_.Type("X");
  screen_.Press(EditorKey::kSave);
  screen_.Press(EditorKey::kEscape);
  ASSERT_EQ(Run({"edit", "--drive-c", "/d", "--keyboard", "1", "--other-version"}), 0);
  EXPECT_EQ(Gives(File(kLayout), 1, 'a'), 'X');
}

TEST_F(KbdtableEditorTest, AFailedWriteIsToldAndTheEditorStaysOpen) {
  std::string layout = File(kLayout);
  drive_.SetWriteProtected(true);
  screen_.Type("X");
  screen_.Press(EditorKey::kSave);
  screen_.Press(EditorKey::kEscape);  // the changes are still unsaved: a question
  screen_.Type("n");
  // Without the history, which would refuse first (history_test.cpp).
  ASSERT_EQ(Run({"edit", "--drive-c", "/d", "--keyboard", "1", "--no-history"}), 0);
  EXPECT_TRUE(Shows(screen_.shown[2], "Not saved: /d/WINDOWS/SYSTEM/KBDSP.TXT: cannot write"));
  EXPECT_EQ(File(kLayout), layout);
  EXPECT_EQ(err_.str().substr(0, 50), "kbdtable: /d/WINDOWS/SYSTEM/KBDSP.TXT: cannot writ");
  EXPECT_EQ(out_.str(), kLayout + ": left without saving the changes\n");
}

// A save takes check's verdict as apply does: what it rejects is not saved, unless --as-is.
TEST_F(KbdtableEditorTest, ASaveOfWhatCheckRejectsWritesNothingButWithAsIs) {
  std::string layout = File(kLayout);
  std::string configuration = File(kConfiguration);
  for (bool as_is : {false, true}) {
    SCOPED_TRACE(as_is ? "--as-is" : "as checked");
    // Acute a and e give the two bytes UTF-8 has for á.
    screen_.Type("\u00C3");
    screen_.Press(EditorKey::kRight);
    screen_.Type("\u00A1");
    screen_.Press(EditorKey::kSave);
    screen_.Press(EditorKey::kEscape);
    screen_.Type("n");
    std::vector<std::string> arguments = {"edit", "--drive-c", "/d", "--keyboard", "1"};
    if (as_is) arguments.push_back("--as-is");
    ASSERT_EQ(Run(arguments), 0) << err_.str();
    bool refused = false;
    for (const std::vector<TextRow>& rows : screen_.shown) {
      refused = refused || (Shows(rows,
                                  "Not saved: check rejects the configuration: line 2: the line "
                                  "looks like UTF-8 ('\u00E1' as C3 A1 at position 1)") &&
                            Shows(rows, "; give kbdtable edit --as-is to save it so"));
    }
    EXPECT_EQ(refused, !as_is);
    screen_ = testing::FakeEditorScreen();
    if (!as_is) {
      EXPECT_EQ(File(kLayout), layout);
      EXPECT_EQ(File(kConfiguration), configuration);
    } else {
      EXPECT_EQ(Gives(File(kLayout), 1, 'a'), 0xC3);
      EXPECT_EQ(Gives(File(kLayout), 1, 'e'), 0xA1);
    }
  }
}

// A history that cannot be written stops the save before either file is written.
TEST_F(KbdtableEditorTest, AHistoryThatCannotBeWrittenStopsTheSave) {
  std::string layout = File(kLayout);
  std::string configuration = File(kConfiguration);
  drive_.PutFile("/state", "in the history's way");
  screen_.Type("X");
  screen_.Press(EditorKey::kSave);
  screen_.Press(EditorKey::kEscape);
  screen_.Type("n");
  ASSERT_EQ(RunOnDrive(), 0);
  EXPECT_TRUE(Shows(screen_.shown[2], "Not saved: " + kLayout +
                                          ": no rewrite: no copy of the old file could be kept: "
                                          "cannot make the history's folder /state/deadkeys"))
      << Joined(screen_.shown[2]);
  EXPECT_EQ(File(kLayout), layout);
  EXPECT_EQ(File(kConfiguration), configuration);
}

// A save replaces the layout read, or the one the last save wrote, and nothing else: another
// program's change meanwhile is never undone.
TEST_F(KbdtableEditorTest, ASaveReplacesOnlyTheLayoutItReadOrLastWrote) {
  screen_.Type("X");
  screen_.Press(EditorKey::kSave);
  screen_.Type("Y");
  screen_.Press(EditorKey::kSave);
  screen_.Press(EditorKey::kEscape);
  ASSERT_EQ(Run({"edit", kLayout}), 0) << err_.str();
  EXPECT_EQ(Gives(File(kLayout), 1, 'a'), 'Y') << "the second save replaced the first one's file";

  const std::string theirs = testing::SampleFile("WINDOWS/SYSTEM/KBDPO.KBD");
  while_editing_ = [&] { drive_.PutFile(kLayout, theirs); };
  screen_.Type("X");
  screen_.Press(EditorKey::kSave);
  screen_.Press(EditorKey::kEscape);  // the changes are still unsaved: a question
  screen_.Type("n");
  ASSERT_EQ(Run({"edit", kLayout}), 0);
  std::string changed = kLayout +
                        ": the layout was replaced or changed by another program while this run "
                        "waited; run it again";
  EXPECT_TRUE(std::any_of(screen_.shown.begin(), screen_.shown.end(),
                          [&](const auto& rows) { return Shows(rows, "Not saved: " + changed); }));
  EXPECT_EQ(File(kLayout), theirs);
  EXPECT_EQ(err_.str(), "kbdtable: " + changed + "\n");
  EXPECT_EQ(drive_.Names("/d/WINDOWS/SYSTEM"),
            (std::vector<std::string>{"KBDSP.KBD", "KBDSP.TXT"}));
}

TEST_F(KbdtableEditorTest, NothingStartsWithoutATerminalOrATableToEdit) {
  no_terminal_ = true;
  EXPECT_EQ(RunOnDrive(), 1);
  EXPECT_EQ(err_.str(), "kbdtable: edit: standard input is not a terminal\n");

  no_terminal_ = false;
  drive_.PutFile(kLayout, "DS and no table");
  EXPECT_EQ(RunOnDrive(), 1);
  EXPECT_EQ(screen_.opened, 0) << "the terminal is never taken";
  EXPECT_EQ(err_.str().find("kbdtable: " + kLayout + ": cannot edit: "), 0u) << err_.str();

  // The configuration must not be written over the layout.
  drive_.PutFile(kLayout, testing::SampleFile("WINDOWS/SYSTEM/KBDSP.KBD"));
  EXPECT_EQ(Run({"edit", kLayout, kLayout}), 1);
  EXPECT_EQ(err_.str(), "kbdtable: " + kLayout +
                            ": is the layout file itself; the configuration would overwrite it\n");
  EXPECT_EQ(screen_.opened, 0);

  EXPECT_EQ(Run({"edit", "--drive-c", "/nowhere", "--keyboard", "2"}), 1);
  EXPECT_EQ(err_.str(), "kbdtable: --drive-c /nowhere: no such folder or disk image\n");
}

}  // namespace
}  // namespace deadkeys
