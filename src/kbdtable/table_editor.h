// The editing model of `kbdtable edit`: a layout's table as its five dead keys, each with its
// entries (base, result) in table order and the space entry last, as deadkeys writes them; the
// selection; the keys that move it and change the table; undo and redo; and the live verdict of
// kbdtable check on the configuration the table would export. Pure: the session around it
// reads the keys, draws the rows and saves.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/config_format.h"
#include "kbdtable/composition_table.h"
#include "layout/rewrite_plan.h"
#include "services/host/editor_terminal.h"
#include "services/text/code_pages.h"

namespace deadkeys {

struct EditorEntry {
  std::uint8_t base = 0;
  std::uint8_t result = 0;
  bool operator==(const EditorEntry&) const = default;
};

struct EditorDeadKey {
  std::uint8_t byte = 0;
  std::vector<EditorEntry> entries;  // the space entry last
  bool operator==(const EditorDeadKey&) const = default;
};

using EditorTable = std::array<EditorDeadKey, config_format::kGroups>;

// An entry by its dead key and its place there, both from 0.
struct EditorPosition {
  int dead_key = 0;
  int entry = 0;
  bool operator==(const EditorPosition&) const = default;
};

// What the session must do after a key.
enum class EditorAction { kNone, kSave, kQuit, kSaveAndQuit };

struct EditorSetup {
  CodePage code_page = CodePage::kWindows1252;
  int keyboard = 1;  // the choice the size field is written for
  // The configuration's name in the check's messages: the file a save writes, or would.
  std::string configuration_name;
};

class TableEditor {
 public:
  enum class Mode {
    kEditing,
    kInsertBase,    // Insert was pressed: the new entry's base is awaited
    kInsertResult,  // the base was typed: its result is awaited
    kQuitQuestion,  // Esc with unsaved changes: y, n or Esc
  };

  struct Opened;
  // The table as `kbdtable export` would write its configuration; none when export refuses it
  // (why in `refusal`). Where the table is not in deadkeys' order, the editor shows it as
  // deadkeys would write it, and `differences` says how it differs.
  static Opened Open(const CompositionTable& layout, EditorSetup setup);

  // Carries out one key; `entries_per_row` is how many entries a drawn row holds, for Up and
  // Down. A refusal or a prompt goes to Message().
  EditorAction Press(const EditorKey& key, int entries_per_row);
  // The session's save went through: what was written becomes the unchanged state.
  void Saved(std::string message);
  // It did not: nothing changes but the message, and a question asked is closed.
  void SaveFailed(std::string message);
  // A note for the message line until the next key.
  void Note(std::string message) { message_ = std::move(message); }

  const EditorTable& Table() const { return table_; }
  EditorPosition Selection() const { return selection_; }
  Mode CurrentMode() const { return mode_; }
  std::optional<std::uint8_t> PendingBase() const { return pending_base_; }
  const EditorSetup& Setup() const { return setup_; }
  int EntryCount() const;
  // The length of the layout file this table makes.
  int LayoutLength() const;
  bool Modified() const { return table_ != saved_; }
  // The last key's outcome or prompt; empty for none.
  const std::string& Message() const { return message_; }
  // The configuration export writes for this table: the bytes deadkeys reads.
  const std::string& Configuration() const { return configuration_; }
  // kbdtable check on that configuration: its first message as check prints it, and how many
  // follow; empty when it finds nothing.
  const std::string& FirstProblem() const { return first_problem_; }
  int MoreProblems() const { return more_problems_; }

 private:
  struct Snapshot {
    EditorTable table;
    EditorPosition selection;
    std::string configuration;
    std::string change;  // "´ e gives X": what the step did, for the message of undo and redo
  };

  TableEditor(const CompositionTable& layout, EditorSetup setup, EditorTable table,
              std::string configuration);

  void PressEditing(const EditorKey& key, int entries_per_row, EditorAction& action);
  void PressInsert(const EditorKey& key);
  EditorAction PressQuitQuestion(const EditorKey& key);

  void MoveAlong(int step);
  void MoveAcross(int step, int entries_per_row);
  void MoveToDeadKey(int step);
  void SetResult(char32_t character);
  void StartInsert();
  void Delete();
  void Undo();
  void Redo();
  // Goes back to the latest snapshot of `from`, keeping the table as it is in `to`.
  void StepBack(std::vector<Snapshot>& from, std::vector<Snapshot>& to, const char* done,
                const char* nothing);

  // The byte a typed character gives; none, with the refusal in the message, when the code
  // page has none.
  std::optional<std::uint8_t> TypedByte(char32_t character);
  // Takes `table` when export carries it, with its configuration; otherwise says why not.
  bool Commit(EditorTable table, EditorPosition selection, std::string change);
  // The rewrite plan for a table, the table start taken where it is.
  RewritePlan Planned(const EditorTable& table) const;
  // The configuration export writes for a table; none, with the reason, when it refuses.
  std::optional<std::string> Exported(const EditorTable& table, std::string* refusal) const;
  void CheckConfiguration();

  // "´ e": an entry named by its dead key and base as the screen shows them.
  std::string Named(std::uint8_t dead_key, std::uint8_t base) const;
  const EditorEntry& Selected() const;

  CompositionTable layout_;  // as opened: its bytes before the table are kept by every save
  EditorSetup setup_;
  EditorTable table_;
  EditorTable saved_;
  EditorPosition selection_;
  Mode mode_ = Mode::kEditing;
  std::optional<std::uint8_t> pending_base_;
  std::vector<Snapshot> undo_;
  std::vector<Snapshot> redo_;
  std::string message_;
  std::string configuration_;
  std::string first_problem_;
  int more_problems_ = 0;
};

struct TableEditor::Opened {
  std::optional<TableEditor> editor;
  std::string refusal;
  std::vector<std::string> differences;
};

}  // namespace deadkeys
