#include "table/rewrite_preview.h"

#include <map>
#include <utility>

#include "layout/layout_writer.h"
#include "layout/pair_builder.h"
#include "table/config_text.h"
#include "table/known_layouts.h"
#include "table/table_show.h"

namespace deadkeys {

namespace {

using CompositionKey = std::pair<std::uint8_t, std::uint8_t>;  // dead key, base

// The compositions that can be typed: the first entry of each dead key and base character.
std::map<CompositionKey, std::uint8_t> Typed(const CompositionTable& table) {
  std::map<CompositionKey, std::uint8_t> typed;
  for (const TableEntry& entry : table.entries) {
    if (entry.result) typed.emplace(CompositionKey{entry.dead_key, entry.base}, *entry.result);
  }
  return typed;
}

bool FirstOfItsKey(const CompositionTable& table, const TableEntry& entry) {
  for (const TableEntry& earlier : table.entries) {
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

}  // namespace

RewritePreview PreviewRewrite(const CompositionTable& layout, std::string_view configuration_text,
                              float keyboard_choice, std::optional<int> expected_table_start) {
  RewritePreview preview;
  for (const TableProblem& problem : layout.problems) {
    if (problem.kind == TableProblemKind::kTooLarge || problem.kind == TableProblemKind::kNoSignature ||
        problem.kind == TableProblemKind::kNoTable) {
      preview.refusal = DescribeProblem(layout, problem, CodePage::kWindows1252);
      return preview;
    }
  }
  std::optional<Configuration> configuration = ReadConfigurationText(configuration_text);
  if (!configuration) {
    preview.refusal = "the configuration has fewer than ten lines";
    return preview;
  }
  if (expected_table_start && layout.table_start != *expected_table_start) {
    preview.refusal = "the table starts at byte " + std::to_string(layout.table_start) + ", where the " +
                      KeyboardName(keyboard_choice) + " layout has it at byte " +
                      std::to_string(*expected_table_start) +
                      " (another version of the file); give --other-version to rewrite it anyway";
    return preview;
  }
  if (int group = FirstMismatchedGroup(*configuration)) {
    preview.refusal = "deadkeys refuses the configuration: lines " + std::to_string(2 * group - 1) +
                      " and " + std::to_string(2 * group) +
                      " do not give one result per base character and the space bar";
    return preview;
  }
  if (configuration->result_string.Length() > kMaxEntries) {
    preview.refusal = "the configuration gives more than " + std::to_string(kMaxEntries) + " entries";
    return preview;
  }
  ByteString pairs = BuildPairs(layout.dead_keys, *configuration);
  preview.new_image = ComposeLayout(layout.image, layout.table_start, pairs,
                                    configuration->result_string, keyboard_choice);
  preview.accepted = true;
  return preview;
}

std::vector<std::string> DescribeCompositionChanges(const CompositionTable& old_table,
                                                    const CompositionTable& new_table,
                                                    CodePage code_page) {
  std::map<CompositionKey, std::uint8_t> old_typed = Typed(old_table);
  std::map<CompositionKey, std::uint8_t> new_typed = Typed(new_table);
  std::vector<std::string> changes;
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
    return table.image.View().substr(static_cast<std::size_t>(table.table_start - 3));
  };
  return a.Readable() && b.Readable() && a.table_start == b.table_start &&
         table_bytes(a) == table_bytes(b);
}

}  // namespace deadkeys
