#include "kbdtable/rewrite_preview.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "layout/layout_format.h"
#include "layout/refusal_wording.h"
#include "layout/rewrite_plan.h"
#include "services/text/code_pages.h"

namespace deadkeys {

namespace {

using CompositionKey = std::pair<std::uint8_t, std::uint8_t>;  // dead key, base

// A composition that can be typed: the first entry with a result for its dead key and base.
struct Typed {
  CompositionKey key;
  std::uint8_t result = 0;
  std::size_t entry = 0;  // its index in the table
};

CompositionKey KeyOf(const TableEntry& entry) { return {entry.dead_key, entry.base}; }

// The table's typed compositions, sorted by key: one vector, as this runs on every preview.
std::vector<Typed> TypedCompositions(const CompositionTable& table) {
  std::vector<Typed> typed;
  typed.reserve(table.entries.size());
  for (std::size_t i = 0; i < table.entries.size(); ++i) {
    const TableEntry& entry = table.entries[i];
    if (entry.result) typed.push_back({KeyOf(entry), *entry.result, i});
  }
  // Stable, so that of the entries with one key the first stays.
  auto by_key = [](const Typed& a, const Typed& b) { return a.key < b.key; };
  std::stable_sort(typed.begin(), typed.end(), by_key);
  typed.erase(std::unique(typed.begin(), typed.end(),
                          [](const Typed& a, const Typed& b) { return a.key == b.key; }),
              typed.end());
  return typed;
}

const Typed* FindTyped(const std::vector<Typed>& typed, CompositionKey key) {
  auto found = std::lower_bound(typed.begin(), typed.end(), key,
                                [](const Typed& a, CompositionKey b) { return a.key < b; });
  return found != typed.end() && found->key == key ? &*found : nullptr;
}

// "LABEL KEY BASE VERB RESULT": a change line built in one string.
std::string ChangeLine(const char* label, const TableEntry& entry, const char* verb,
                       std::uint8_t result, CodePage code_page) {
  std::string line;
  line.reserve(48);  // the longest: four bytes shown in up to four bytes each, and the words
  line += label;
  AppendShownByte(line, code_page, entry.dead_key);
  line += ' ';
  AppendShownByte(line, code_page, entry.base);
  line += verb;
  AppendShownByte(line, code_page, result);
  return line;
}

// Why deadkeys would not rewrite the layout, in a sentence that says who is at fault.
std::string Wording(const RewriteRefusal& refusal) {
  RefusalWords words = DescribeRefusal(refusal);
  switch (refusal.reason) {
    case RewriteRefusal::kOtherVersion:
      return words.Sentence() + "; give --other-version to rewrite it anyway";
    case RewriteRefusal::kTooManyEntries:
      return words.Sentence();  // it names the configuration itself
    case RewriteRefusal::kTableWouldMove:
    case RewriteRefusal::kDeadKeysWouldChange:
      if (!words.configuration) return "deadkeys refuses the rewrite: " + words.Sentence();
      break;
    default:
      break;
  }
  return (words.configuration ? "deadkeys refuses the configuration: " : "") + words.Sentence();
}

}  // namespace

RewritePreview PreviewRewrite(const CompositionTable& layout, std::string_view configuration_text,
                              const KnownLayout& keyboard, bool rewrite_other_version) {
  RewritePreview preview;
  GivenRewriteInputs inputs(configuration_text, rewrite_other_version);
  RewritePlan plan = PlanRewrite({layout.file_size, layout.image}, keyboard, inputs);
  if (!plan.Accepted()) {
    preview.refusal = Wording(*plan.refusal);
    return preview;
  }
  preview.new_image = std::move(plan.new_image);
  preview.accepted = true;
  return preview;
}

std::vector<std::string> DescribeCompositionChanges(const CompositionTable& old_table,
                                                    const CompositionTable& new_table,
                                                    CodePage code_page) {
  std::vector<Typed> old_typed = TypedCompositions(old_table);
  std::vector<Typed> new_typed = TypedCompositions(new_table);
  // The typed composition an entry gives, or nothing when an earlier entry has its keys.
  auto typed_by = [](const std::vector<Typed>& typed, const CompositionTable& table,
                     std::size_t i) {
    const Typed* found =
        table.entries[i].result ? FindTyped(typed, KeyOf(table.entries[i])) : nullptr;
    return found && found->entry == i ? found : nullptr;
  };
  std::vector<std::string> changes;
  for (std::size_t i = 0; i < new_table.entries.size(); ++i) {
    const Typed* typed = typed_by(new_typed, new_table, i);
    if (!typed) continue;
    const Typed* old = FindTyped(old_typed, typed->key);
    if (old && old->result == typed->result) continue;
    const TableEntry& entry = new_table.entries[i];
    if (!old) {
      changes.push_back(ChangeLine("added:   ", entry, " gives ", typed->result, code_page));
    } else {
      std::string line = ChangeLine("changed: ", entry, " gives ", typed->result, code_page);
      line += " (was ";
      AppendShownByte(line, code_page, old->result);
      line += ')';
      changes.push_back(std::move(line));
    }
  }
  for (std::size_t i = 0; i < old_table.entries.size(); ++i) {
    const Typed* typed = typed_by(old_typed, old_table, i);
    if (!typed || FindTyped(new_typed, typed->key)) continue;
    std::string line =
        ChangeLine("removed: ", old_table.entries[i], " (gave ", typed->result, code_page);
    line += ')';
    changes.push_back(std::move(line));
  }
  return changes;
}

bool SameTableBytes(const CompositionTable& a, const CompositionTable& b) {
  auto table_bytes = [](const CompositionTable& table) {
    // From the count on; the 0-based offset of its 1-based position.
    return table.image.View().substr(
        static_cast<std::size_t>(TablePositions{table.table_start}.Count() - 1));
  };
  return a.Readable() && b.Readable() && a.table_start == b.table_start &&
         table_bytes(a) == table_bytes(b);
}

}  // namespace deadkeys
