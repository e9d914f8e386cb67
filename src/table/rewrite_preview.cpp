/*
 * Works out in memory what a rewrite of a layout would give or why it would be refused, and lists
 * how the compositions of two tables differ. PreviewRewrite takes its checks in order and returns
 * at the first refusal, with Wording turning a refusal's reason into a sentence.
 * DescribeCompositionChanges compares by dead key and base, where the first entry with a result
 * counts; Typed and FirstOfItsKey both hold to that rule and must keep agreeing.
 */
#include "table/rewrite_preview.h"

#include <map>
#include <utility>

#include "layout/layout_format.h"
#include "layout/refusal_wording.h"
#include "layout/rewrite_plan.h"
#include "config/config_reader.h"
#include "table/table_show.h"

namespace deadkeys {

namespace {

using CompositionKey = std::pair<std::uint8_t, std::uint8_t>;  // dead key, base

// The compositions that can be typed: the first entry of each dead key and base character.
std::map<CompositionKey, std::uint8_t> Typed(const CompositionTable& table) {
  std::map<CompositionKey, std::uint8_t> typed;
  for (const TableEntry& entry : table.entries) {
    // emplace leaves an existing key alone, which makes the first entry win; an entry without a
    // result does not claim its key.
    if (entry.result) typed.emplace(CompositionKey{entry.dead_key, entry.base}, *entry.result);
  }
  return typed;
}

bool FirstOfItsKey(const CompositionTable& table, const TableEntry& entry) {
  for (const TableEntry& earlier : table.entries) {
    // Compared by address, so entry must be an element of table.entries; a copy with a result
    // would meet its original and be taken for a repeat.
    if (&earlier == &entry) return true;
    if (earlier.result && earlier.dead_key == entry.dead_key && earlier.base == entry.base) {
      return false;
    }
  }
  return true;
}

std::string Keys(const TableEntry& entry, CodePage code_page) {
  return ShowByte(code_page, entry.dead_key) + " " + ShowByte(code_page, entry.base);
}

// The pointer leads into layout.problems and is null when there is no problem of that kind.
const TableProblem* FindProblem(const CompositionTable& layout, TableProblemKind kind) {
  for (const TableProblem& problem : layout.problems) {
    if (problem.kind == kind) return &problem;
  }
  return nullptr;
}

// Why deadkeys would not rewrite the layout, in a sentence.
std::string Wording(const CompositionTable& layout, const RewriteRefusal& refusal) {
  switch (refusal.reason) {
    case RewriteRefusal::kNoSignature:
    case RewriteRefusal::kTableTooEarly: {
      // The decoded layout has found the same by the same rules; it words it.
      TableProblemKind kind = refusal.reason == RewriteRefusal::kNoSignature ? TableProblemKind::kNoSignature
                                                                              : TableProblemKind::kNoTable;
      // The code page makes no difference here, as the wording of these two kinds shows no
      // character.
      return DescribeProblem(layout, TableProblem{kind}, CodePage::kWindows1252);
    }
    case RewriteRefusal::kGroupMismatch:
    case RewriteRefusal::kTableWouldMove:
      return "deadkeys refuses the configuration: " + DescribeRefusal(refusal);
    case RewriteRefusal::kDeadKeysWouldChange:
      return "deadkeys refuses the rewrite: " + DescribeRefusal(refusal);
    case RewriteRefusal::kTooManyEntries:
    case RewriteRefusal::kTooLong:
      return DescribeRefusal(refusal);
  }
  return "deadkeys would refuse the rewrite";
}

}  // namespace

// On a refusal accepted stays false and new_image is left as constructed, so a caller has to look
// at accepted first.
RewritePreview PreviewRewrite(const CompositionTable& layout, std::string_view configuration_text,
                              int keyboard, const KnownLayout* version_check) {
  RewritePreview preview;
  // Checked in the program's order: the layout as loaded, the configuration as read, the plan.
  if (const TableProblem* problem = FindProblem(layout, TableProblemKind::kTooLarge)) {
    preview.refusal = DescribeProblem(layout, *problem, CodePage::kWindows1252);
    return preview;
  }
  if (std::optional<RewriteRefusal> refusal = CheckLayoutImage(layout.image)) {
    preview.refusal = Wording(layout, *refusal);
    return preview;
  }
  std::optional<Configuration> configuration = ParseConfiguration(configuration_text);
  if (!configuration) {
    preview.refusal = "the configuration has fewer than ten lines";
    return preview;
  }
  // A null version_check skips this comparison. Otherwise a table at 436 is refused against a
  // layout that has it at 435, before a plan is made.
  if (version_check && layout.table_start != version_check->table_start) {
    preview.refusal = "the table starts at byte " + std::to_string(layout.table_start) + ", where the " +
                      version_check->name + " layout has it at byte " +
                      std::to_string(version_check->table_start) +
                      " (another version of the file); give --other-version to rewrite it anyway";
    return preview;
  }
  RewritePlan plan = PlanRewrite(layout.image, *configuration, keyboard);
  if (!plan.Accepted()) {
    preview.refusal = Wording(layout, *plan.refusal);
    return preview;
  }
  preview.new_image = plan.new_image;
  preview.accepted = true;
  return preview;
}

std::vector<std::string> DescribeCompositionChanges(const CompositionTable& old_table,
                                                    const CompositionTable& new_table,
                                                    CodePage code_page) {
  std::map<CompositionKey, std::uint8_t> old_typed = Typed(old_table);
  std::map<CompositionKey, std::uint8_t> new_typed = Typed(new_table);
  std::vector<std::string> changes;
  // Additions and changes come first, in the new table's order; an equal result adds no line. If a
  // pair gave E1 and now gives E0, the line shows E0 and then E1 as the former result.
  for (const TableEntry& entry : new_table.entries) {
    if (!entry.result || !FirstOfItsKey(new_table, entry)) continue;
    auto old = old_typed.find({entry.dead_key, entry.base});
    std::string gives = Keys(entry, code_page) + " gives " + ShowByte(code_page, *entry.result);
    if (old == old_typed.end()) {
      changes.push_back("added:   " + gives);
    } else if (old->second != *entry.result) {
      changes.push_back("changed: " + gives + " (was " + ShowByte(code_page, old->second) + ")");
    }
  }
  // Removals need a second pass over the old table, since the new one has no entry to meet them
  // by.
  for (const TableEntry& entry : old_table.entries) {
    if (!entry.result || !FirstOfItsKey(old_table, entry)) continue;
    if (new_typed.count({entry.dead_key, entry.base}) == 0) {
      changes.push_back("removed: " + Keys(entry, code_page) + " (gave " +
                        ShowByte(code_page, *entry.result) + ")");
    }
  }
  return changes;
}

bool SameTableBytes(const CompositionTable& a, const CompositionTable& b) {
  auto table_bytes = [](const CompositionTable& table) {
    // From the count on; the 0-based offset of its 1-based position.
    return table.image.View().substr(static_cast<std::size_t>(TablePositions{table.table_start}.Count() - 1));
  };
  // Readable is asked first, so that table_bytes is not run on the start of an unreadable table.
  // Equal bytes at different starts count as different, and the comparison runs to the end of both
  // images.
  return a.Readable() && b.Readable() && a.table_start == b.table_start &&
         table_bytes(a) == table_bytes(b);
}

}  // namespace deadkeys
