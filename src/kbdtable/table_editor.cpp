/*
 * Holds a layout's compositions in memory and changes them one key press at a time. Open turns the
 * layout into configuration text and reads that back into an EditorTable; from then on Press sends
 * each key to the handler of the current mode. A change is made on a copy, which Commit puts in
 * place only if the rewrite plan and the export both accept it, so table_ and configuration_ stay
 * a matching pair. Undo and redo exchange whole snapshots of that pair. Nothing is written to disk
 * here: Press returns an action, and the caller carries it out and answers a save with Saved or
 * SaveFailed.
 */
#include "kbdtable/table_editor.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "config/config_problems.h"
#include "config/config_reader.h"
#include "kbdtable/config_check.h"
#include "kbdtable/key_names.h"
#include "kbdtable/table_export.h"
#include "layout/layout_writer.h"
#include "layout/refusal_wording.h"
#include "layout/rewrite_plan.h"

namespace deadkeys {

namespace {

constexpr int kGroups = config_format::kGroups;

// The configuration deadkeys would read for this table: each dead key's bases with the blank
// that ends them, and the results in the same order.
Configuration ConfigurationOf(const EditorTable& table) {
  // The results of all dead keys run together in one string, and only result_counts tells where
  // one key's part ends. Bases and results must therefore be added in the same order, and each
  // count must match its group.
  Configuration configuration;
  std::string results;
  for (int group = 0; group < kGroups; ++group) {
    std::string bases;
    for (const EditorEntry& entry : table[group].entries) {
      bases += static_cast<char>(entry.base);
      results += static_cast<char>(entry.result);
    }
    configuration.base_lines[group] = ByteString(bases);
    configuration.result_counts[group] = static_cast<int>(table[group].entries.size());
  }
  configuration.result_string = ByteString(std::move(results));
  return configuration;
}

int Total(const EditorTable& table) {
  int total = 0;
  for (const EditorDeadKey& dead_key : table) total += static_cast<int>(dead_key.entries.size());
  return total;
}

bool IsYes(const EditorKey& key) {
  return key.kind == EditorKey::kCharacter && (key.character == 'y' || key.character == 'Y');
}

bool IsNo(const EditorKey& key) {
  return key.kind == EditorKey::kCharacter && (key.character == 'n' || key.character == 'N');
}

// The plan's inputs for a table the editor holds: its configuration as the reader would give
// it, and the table start taken where it is; whether another version may be rewritten is the
// save's to say, which asks the plan again.
class EditedInputs final : public RewriteInputs {
 public:
  explicit EditedInputs(Configuration configuration) : configuration_(std::move(configuration)) {}
  // Moves the configuration out, so an object of this class serves one plan only; Planned makes a
  // new one each time.
  ConfigurationRead ReadConfiguration() override { return {std::move(configuration_), {}}; }
  bool RewriteOtherVersion(int, const KnownLayout&) override { return true; }

 private:
  Configuration configuration_;
};

}  // namespace

// On a refusal the editor member stays unset and only the reason is returned.
TableEditor::Opened TableEditor::Open(const CompositionTable& layout, EditorSetup setup) {
  Opened opened;
  ExportResult exported = ExportConfiguration(layout, setup.code_page);
  if (!exported.exported) {
    opened.refusal = exported.refusal;
    return opened;
  }
  // Export has proven that the program's reader gives the table back from this text.
  std::optional<deadkeys::Configuration> read =
      ParseConfiguration(exported.configuration).configuration;
  EditorTable table;
  int offset = 0;
  for (int group = 0; group < kGroups; ++group) {
    // The dead key's own byte comes from the layout, since the configuration read back supplies
    // only bases and results. At counts groups from 1, the table from 0.
    table[group].byte = layout.dead_keys.At(group + 1);
    int count = read->result_counts[group];
    std::string_view bases = read->base_lines[group].View();
    // Skips the results of the earlier groups: with counts of 2 and 3, the second group's results
    // begin at offset 2 and the third's at 5.
    std::string_view results = read->result_string.View().substr(static_cast<std::size_t>(offset));
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
      table[group].entries.push_back(
          {static_cast<std::uint8_t>(bases[i]), static_cast<std::uint8_t>(results[i])});
    }
    offset += count;
  }
  opened.differences = std::move(exported.differences);
  // The exported text goes in along with the table read from it, so the editor starts with the two
  // in agreement.
  opened.editor =
      TableEditor(layout, std::move(setup), std::move(table), std::move(exported.configuration));
  return opened;
}

// saved_ is copied from the member table_, because the parameter has been moved from by then;
// table_ must therefore be declared before saved_. The check comes last, as it reads
// configuration_ and setup_.
TableEditor::TableEditor(const CompositionTable& layout, EditorSetup setup, EditorTable table,
                         std::string configuration)
    : layout_(layout),
      setup_(std::move(setup)),
      table_(std::move(table)),
      saved_(table_),
      configuration_(std::move(configuration)) {
  CheckConfiguration();
}

int TableEditor::EntryCount() const { return Total(table_); }

// An entry takes two bytes among the pairs, dead key and base, and one among the results: 10
// entries make 20 and 10 bytes.
int TableEditor::LayoutLength() const {
  int entries = EntryCount();
  return ComposedLength(layout_.table_start, 2 * entries, entries);
}

EditorAction TableEditor::Press(const EditorKey& key, int entries_per_row) {
  // A resize is no answer to anything, so it returns before a handler can clear the message or an
  // open prompt.
  if (key.kind == EditorKey::kResized) return EditorAction::kNone;
  EditorAction action = EditorAction::kNone;
  switch (mode_) {
    case Mode::kEditing:
      PressEditing(key, entries_per_row, action);
      break;
    case Mode::kInsertBase:
    case Mode::kInsertResult:
      PressInsert(key);
      break;
    case Mode::kQuitQuestion:
      action = PressQuitQuestion(key);
      break;
  }
  return action;
}

void TableEditor::PressEditing(const EditorKey& key, int entries_per_row, EditorAction& action) {
  // Cleared first, so that a message lasts until the next key and whatever that key does can set
  // its own.
  message_.clear();
  switch (key.kind) {
    case EditorKey::kLeft:
      MoveAlong(-1);
      break;
    case EditorKey::kRight:
      MoveAlong(1);
      break;
    case EditorKey::kUp:
      MoveAcross(-1, entries_per_row);
      break;
    case EditorKey::kDown:
      MoveAcross(1, entries_per_row);
      break;
    case EditorKey::kTab:
      MoveToDeadKey(1);
      break;
    case EditorKey::kBackTab:
      MoveToDeadKey(-1);
      break;
    // A plain character in this mode is a new result, whatever letter it is, so commands need key
    // kinds of their own.
    case EditorKey::kCharacter:
      SetResult(key.character);
      break;
    case EditorKey::kInsert:
      StartInsert();
      break;
    case EditorKey::kDelete:
      Delete();
      break;
    case EditorKey::kUndo:
      Undo();
      break;
    case EditorKey::kRedo:
      Redo();
      break;
    case EditorKey::kSave:
      action = EditorAction::kSave;
      break;
    case EditorKey::kEscape:
      // Without changes there is nothing to ask and Escape leaves at once; otherwise the question
      // takes over the following keys.
      if (!Modified()) {
        action = EditorAction::kQuit;
        break;
      }
      mode_ = Mode::kQuitQuestion;
      message_ = "Save the changes before leaving? y saves, n discards them, Esc goes back";
      break;
    default:
      break;
  }
}

EditorAction TableEditor::PressQuitQuestion(const EditorKey& key) {
  // The mode stays on the question until the caller reports back: Saved and SaveFailed both return
  // to editing, so a failed save leaves the user in the editor with the table intact. Keys other
  // than y, n and Escape leave the question standing.
  if (IsYes(key)) return EditorAction::kSaveAndQuit;
  if (IsNo(key)) return EditorAction::kQuit;
  if (key.kind == EditorKey::kEscape) {
    mode_ = Mode::kEditing;
    message_.clear();
  }
  return EditorAction::kNone;
}

void TableEditor::Saved(std::string message) {
  // Only the point of comparison moves. The undo steps are kept, so changes can be taken back past
  // a save.
  saved_ = table_;
  mode_ = Mode::kEditing;
  message_ = std::move(message);
}

// saved_ is left alone, since the table on disk has not taken these changes.
void TableEditor::SaveFailed(std::string message) {
  mode_ = Mode::kEditing;
  message_ = std::move(message);
}

// Needs a selection that points at an existing entry. That holds because the space entry of a dead
// key cannot be deleted, so no group becomes empty, and because moves and commits keep the index
// in range.
const EditorEntry& TableEditor::Selected() const {
  return table_[selection_.dead_key].entries[static_cast<std::size_t>(selection_.entry)];
}

void TableEditor::MoveAlong(int step) {
  // Through the whole table in its order, from one dead key's last entry to the next one's
  // first; it stops at either end.
  int index = selection_.entry;
  // Turns the position into one running number over all groups, steps, then turns it back. With 3
  // entries in the first group, the second group's first entry is number 3; one step left gives 2,
  // the last entry of the first group.
  for (int group = 0; group < selection_.dead_key; ++group) {
    index += static_cast<int>(table_[group].entries.size());
  }
  index = std::clamp(index + step, 0, EntryCount() - 1);
  for (int group = 0; group < kGroups; ++group) {
    int size = static_cast<int>(table_[group].entries.size());
    if (index < size) {
      selection_ = {group, index};
      return;
    }
    index -= size;
  }
}

void TableEditor::MoveAcross(int step, int entries_per_row) {
  // At least one per row, as the divisions below would fail on zero in a very narrow window.
  int per_row = std::max(1, entries_per_row);
  int size = static_cast<int>(table_[selection_.dead_key].entries.size());
  int row = selection_.entry / per_row;
  int column = selection_.entry % per_row;
  int last_row = (size - 1) / per_row;
  if (step > 0 && row < last_row) {
    // A short last row is met by going to its end. With 23 entries in rows of 10, down from entry
    // 15 aims at 25 and lands on 22.
    selection_.entry = std::min((row + 1) * per_row + column, size - 1);
  } else if (step < 0 && row > 0) {
    selection_.entry = (row - 1) * per_row + column;
  } else if (step > 0 && selection_.dead_key + 1 < kGroups) {
    // Into the next dead key's first row, in the same column where it has one.
    ++selection_.dead_key;
    int next_size = static_cast<int>(table_[selection_.dead_key].entries.size());
    selection_.entry = std::min(column, next_size - 1);
  } else if (step < 0 && selection_.dead_key > 0) {
    // Enters the previous dead key from below, in its last row, keeping the column as far as that
    // row reaches.
    --selection_.dead_key;
    int previous_size = static_cast<int>(table_[selection_.dead_key].entries.size());
    int previous_last_row = (previous_size - 1) / per_row;
    selection_.entry = std::min(previous_last_row * per_row + column, previous_size - 1);
  }
}

void TableEditor::MoveToDeadKey(int step) {
  // Adding kGroups before the remainder keeps it from going negative: with five groups, one step
  // back from 0 gives (0 - 1 + 5) % 5 = 4.
  selection_ = {(selection_.dead_key + step + kGroups) % kGroups, 0};
}

// On failure it sets the message itself, so callers just return; in an insert the mode stays and
// another character can be typed.
std::optional<std::uint8_t> TableEditor::TypedByte(char32_t character) {
  std::optional<unsigned char> byte = CodePageByte(setup_.code_page, character);
  if (!byte) message_ = "Not written: " + NotInCodePage(setup_.code_page, character);
  return byte;
}

std::string TableEditor::Named(std::uint8_t dead_key, std::uint8_t base) const {
  return ShowByte(setup_.code_page, dead_key) + " " + BaseKeyShown(setup_.code_page, base);
}

void TableEditor::SetResult(char32_t character) {
  std::optional<std::uint8_t> byte = TypedByte(character);
  // Typing the result already there makes no change and so no undo step.
  if (!byte || *byte == Selected().result) return;
  EditorTable changed = table_;
  const EditorDeadKey& dead_key = table_[selection_.dead_key];
  changed[selection_.dead_key].entries[static_cast<std::size_t>(selection_.entry)].result = *byte;
  Commit(std::move(changed), selection_,
         Named(dead_key.byte, Selected().base) + " gives " + ShowByte(setup_.code_page, *byte));
}

void TableEditor::StartInsert() {
  // Whether one more entry fits is the rewrite plan's to say: it is asked about the table
  // with the selected entry twice, as only the sizes matter to these checks.
  EditorTable larger = table_;
  std::vector<EditorEntry>& entries = larger[selection_.dead_key].entries;
  // Selected() refers to table_, not to the copy being enlarged, so the insertion cannot move the
  // entry it is reading.
  entries.insert(entries.begin() + selection_.entry, Selected());
  RewritePlan plan = Planned(larger);
  if (plan.refusal && (plan.refusal->reason == RewriteRefusal::kTooManyEntries ||
                       plan.refusal->reason == RewriteRefusal::kTooLong)) {
    message_ =
        "No room for another entry: with one more, " + DescribeRefusal(*plan.refusal).Sentence();
    return;
  }
  mode_ = Mode::kInsertBase;
  const EditorDeadKey& dead_key = table_[selection_.dead_key];
  // The last entry is the space entry, and a new one goes before it; after any other entry it goes
  // behind. The prompt has to say the same as the position PressInsert computes.
  bool space_entry = selection_.entry + 1 == static_cast<int>(dead_key.entries.size());
  message_ = std::string("New entry ") + (space_entry ? "before " : "after ") +
             Named(dead_key.byte, Selected().base) +
             (space_entry ? " (the space entry stays last)" : "") +
             ": type its base character (Esc cancels)";
}

// Runs twice for one entry: the first character is kept in pending_base_, the second completes the
// entry. The table is untouched until then, so Escape has only the pending base to drop.
void TableEditor::PressInsert(const EditorKey& key) {
  const EditorDeadKey& dead_key = table_[selection_.dead_key];
  if (key.kind == EditorKey::kEscape) {
    mode_ = Mode::kEditing;
    pending_base_.reset();
    message_ = "No entry added";
    return;
  }
  if (key.kind != EditorKey::kCharacter) return;  // the prompt stays
  std::optional<std::uint8_t> byte = TypedByte(key.character);
  if (!byte) return;
  if (mode_ == Mode::kInsertBase) {
    // The space entry takes part in this search, so a blank typed as base is refused like any
    // other repeat.
    for (const EditorEntry& entry : dead_key.entries) {
      if (entry.base != *byte) continue;
      message_ = "Not added: " + Named(dead_key.byte, *byte) + " is an entry already, and " +
                 config_problem::OnlyTheFirstIsTyped() + "; type another base (Esc cancels)";
      return;
    }
    pending_base_ = *byte;
    mode_ = Mode::kInsertResult;
    message_ =
        "New entry " + Named(dead_key.byte, *byte) + ": type the character it gives (Esc cancels)";
    return;
  }
  // The space entry stays last, as the blank ends a dead key's bases.
  int last = static_cast<int>(dead_key.entries.size()) - 1;
  // With 4 entries, selecting entry 1 inserts at 2; selecting the space entry at 3 inserts at 3,
  // which pushes the space entry to 4.
  EditorPosition at{selection_.dead_key, std::min(selection_.entry + 1, last)};
  EditorTable changed = table_;
  std::vector<EditorEntry>& entries = changed[at.dead_key].entries;
  entries.insert(entries.begin() + at.entry, EditorEntry{*pending_base_, *byte});
  std::string change = "added " + Named(dead_key.byte, *pending_base_) + " giving " +
                       ShowByte(setup_.code_page, *byte);
  // The mode and the pending base are reset before Commit, so a refusal also ends the insert and
  // shows its reason in editing mode. The description must be made earlier, while the base is
  // still held.
  mode_ = Mode::kEditing;
  pending_base_.reset();
  Commit(std::move(changed), at, std::move(change));
}

void TableEditor::Delete() {
  const EditorDeadKey& dead_key = table_[selection_.dead_key];
  int size = static_cast<int>(dead_key.entries.size());
  if (selection_.entry + 1 == size) {
    message_ = "The space entry stays: it gives what " + ShowByte(setup_.code_page, dead_key.byte) +
               " and the space bar type; type a character to change it";
    return;
  }
  EditorTable changed = table_;
  std::vector<EditorEntry>& entries = changed[selection_.dead_key].entries;
  entries.erase(entries.begin() + selection_.entry);
  // The selection keeps its index and so lands on the entry that followed, which exists because
  // the last one is never removed. Selected() still names the removed entry, as table_ is not
  // changed until Commit runs.
  Commit(std::move(changed), selection_,
         "removed " + Named(dead_key.byte, Selected().base) + " (it gave " +
             ShowByte(setup_.code_page, Selected().result) + ")");
}

bool TableEditor::Commit(EditorTable table, EditorPosition selection, std::string change) {
  std::string refusal;
  // Tested before anything is touched, so a refused change leaves table, history and selection as
  // they were.
  std::optional<std::string> configuration = Exported(table, &refusal);
  if (!configuration) {
    message_ = "Not written: " + refusal;
    return false;
  }
  undo_.push_back({std::move(table_), selection_, configuration_, change});
  // The steps to redo led on from the state just replaced and would bring back a table without
  // this change.
  redo_.clear();
  table_ = std::move(table);
  selection_ = selection;
  configuration_ = std::move(*configuration);
  message_ = std::move(change);
  // Only the message shown gets the capital; the snapshot keeps the text as given, so that it
  // reads on after "Undone: ".
  message_[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message_[0])));
  CheckConfiguration();
  return true;
}

void TableEditor::Undo() { StepBack(undo_, redo_, "Undone: ", "Nothing to undo"); }

void TableEditor::Redo() { StepBack(redo_, undo_, "Redone: ", "Nothing to redo"); }

// Serves both directions, with the two stacks exchanged. The change's description travels with the
// snapshot, so an undo and the redo after it name the same change.
void TableEditor::StepBack(std::vector<Snapshot>& from, std::vector<Snapshot>& to, const char* done,
                           const char* nothing) {
  if (from.empty()) {
    message_ = nothing;
    return;
  }
  Snapshot step = std::move(from.back());
  from.pop_back();
  // The present state must go onto the other stack before it is overwritten. The configuration
  // comes back from the snapshot without a new export, as it was accepted together with its table.
  to.push_back({std::move(table_), selection_, std::move(configuration_), step.change});
  table_ = std::move(step.table);
  selection_ = step.selection;
  configuration_ = std::move(step.configuration);
  message_ = done + step.change;
  CheckConfiguration();
}

// Gives the configuration text for a table, or none with the reason in refusal, which must point
// to a string; on success that string is left alone.
std::optional<std::string> TableEditor::Exported(const EditorTable& table,
                                                 std::string* refusal) const {
  // The rewrite plan first, for its limits and its reading back; then export, for what a
  // configuration's lines can carry.
  RewritePlan plan = Planned(table);
  if (plan.refusal) {
    *refusal = DescribeRefusal(*plan.refusal).Sentence();
    return std::nullopt;
  }
  // The text is made from the planned image and not from the editor's table, so it describes what
  // the file would hold.
  ExportResult exported =
      ExportConfiguration(DecodeCompositionTable(plan.new_image.View()), setup_.code_page);
  if (!exported.exported) {
    *refusal = exported.refusal;
    return std::nullopt;
  }
  return std::move(exported.configuration);
}

// Each plan starts from the layout as opened, not from an earlier plan, so the result depends only
// on the table given. The keyboard in setup_ has to be a choice that KnownLayoutForChoice knows.
RewritePlan TableEditor::Planned(const EditorTable& table) const {
  EditedInputs inputs(ConfigurationOf(table));
  return PlanRewrite(LayoutFile{layout_.file_size, layout_.image},
                     *KnownLayoutForChoice(setup_.keyboard), inputs);
}

// Must run after each replacement of configuration_, or the problem shown would belong to an
// earlier table. What it finds is only reported and does not hold back the change.
void TableEditor::CheckConfiguration() {
  std::vector<CheckMessage> messages = CheckConfigurationFile(configuration_, setup_.code_page);
  first_problem_.clear();
  more_problems_ = 0;
  if (messages.empty()) return;
  AppendCheckMessage(first_problem_, setup_.configuration_name, messages.front());
  // The first message is shown in full and the others as a number: three messages leave 2 here.
  more_problems_ = static_cast<int>(messages.size()) - 1;
}

}  // namespace deadkeys
