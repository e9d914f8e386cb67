#include "layout/rewrite_plan.h"

#include <utility>

#include "config/config_format.h"
#include "layout/layout_format.h"
#include "layout/layout_image.h"
#include "layout/layout_writer.h"
#include "layout/pair_builder.h"

namespace deadkeys {

namespace {

using config_format::kGroups;

RewriteRefusal Refusal(RewriteRefusal::Reason reason, int table_start) {
  RewriteRefusal refusal{reason};
  refusal.table_start = table_start;
  return refusal;
}

// A group's lines that give other counts of pairs and results: a base line without a blank,
// or a result line shorter than the position of the blank.
RewriteRefusal GroupMismatch(const Configuration& configuration, int group, int table_start) {
  RewriteRefusal refusal = Refusal(RewriteRefusal::kGroupMismatch, table_start);
  refusal.group = group;
  refusal.blank = config_format::FirstBlank(configuration.base_lines[group - 1].View());
  // With a blank, a result line gives all its bytes up to that position; short, all it has.
  refusal.result_length = configuration.result_counts[group - 1];
  // Lines read after a long line's cut are not the file's: their blanks tell nothing.
  refusal.no_base_line_has_a_blank = !configuration.long_line;
  for (const ByteString& base_line : configuration.base_lines) {
    if (config_format::FirstBlank(base_line.View()) != 0) refusal.no_base_line_has_a_blank = false;
  }
  return refusal;
}

// The group (1-based) that gave the entry with this 0-based index; 0 for none.
int GroupOfEntry(const Configuration& configuration, int entry) {
  for (int group = 1; group <= kGroups; ++group) {
    entry -= configuration.result_counts[group - 1];
    if (entry < 0) return group;
  }
  return 0;
}

// Where the zero byte stands that the next run would take for the table's marker: the first
// group whose base or result characters put one where the marker is looked for, its line and
// the byte's position there; no line when only a dead key does (the layout's, not the lines').
void PlaceSearchedZero(const ByteString& new_image, const Configuration& configuration,
                       RewriteRefusal& refusal) {
  TablePositions table{refusal.table_start};
  int pairs = configuration.result_string.Length();
  int searched_end = new_image.Length() - layout_format::kUnsearchedTail;
  for (int position = table.Pairs(); position <= searched_end; ++position) {
    if (new_image.At(position) != 0) continue;
    int offset = position - table.Pairs();
    bool result = position >= table.Results(pairs);
    if (!result && offset % 2 == 0) continue;  // a dead key
    int entry = result ? position - table.Results(pairs) : offset / 2;
    int group = GroupOfEntry(configuration, entry);
    if (group == 0 || (refusal.group != 0 && group >= refusal.group)) continue;
    int group_start = 0;
    for (int before = 1; before < group; ++before) {
      group_start += configuration.result_counts[before - 1];
    }
    refusal.group = group;
    refusal.line = result ? config_format::ResultLineOf(group) : config_format::BaseLineOf(group);
    refusal.position = entry - group_start + 1;
  }
}

}  // namespace

RewriteRefusal RewriteRefusal::TooLarge(std::int64_t file_size) {
  RewriteRefusal refusal{kTooLarge};
  refusal.length = file_size;
  return refusal;
}

RewriteRefusal RewriteRefusal::NoSignature(const ByteString& image) {
  RewriteRefusal refusal{kNoSignature};
  refusal.found_start =
      std::string(image.Left(static_cast<int>(layout_format::kSignature.size())).View());
  return refusal;
}

RewriteRefusal RewriteRefusal::TableTooEarly(int table_start) {
  return Refusal(kTableTooEarly, table_start);
}

RewriteRefusal RewriteRefusal::TooFewLines(const ConfigurationShortfall& shortfall) {
  RewriteRefusal refusal{kTooFewLines};
  refusal.shortfall = shortfall;
  refusal.long_line = shortfall.long_line;
  return refusal;
}

ConfigurationRead GivenRewriteInputs::ReadConfiguration() {
  return ParseConfiguration(configuration_file_);
}

ConfigurationRead FileRewriteInputs::ReadConfiguration() {
  Configuration configuration = deadkeys::ReadConfiguration(files_, file_number_);
  files_.CloseFile(file_number_);
  return {std::move(configuration), {}};
}

RewritePlan PlanRewrite(LayoutFile layout, const KnownLayout& keyboard, RewriteInputs& inputs) {
  RewritePlan plan;
  auto refused = [&plan](RewriteRefusal refusal) {
    plan.refusal = std::move(refusal);
    return std::move(plan);
  };
  if (layout.size > layout_format::kMaxFileLength) {
    return refused(RewriteRefusal::TooLarge(layout.size));
  }
  ByteString& image = layout.image;
  if (!HasSignature(image)) return refused(RewriteRefusal::NoSignature(image));

  ConfigurationRead read = inputs.ReadConfiguration();
  if (!read.configuration) return refused(RewriteRefusal::TooFewLines(read.shortfall));
  const Configuration& configuration = *read.configuration;
  const ByteString& results = configuration.result_string;
  plan.entries = results.Length();
  // Every refusal from here on carries the long line, which it may well come from.
  auto refused_for = [&refused, &configuration](RewriteRefusal refusal) {
    refusal.long_line = configuration.long_line;
    return refused(std::move(refusal));
  };

  int table_start = plan.table_start = FindTableStart(image);
  if (table_start != keyboard.table_start && !inputs.RewriteOtherVersion(table_start, keyboard)) {
    RewriteRefusal refusal = Refusal(RewriteRefusal::kOtherVersion, table_start);
    refusal.keyboard = &keyboard;
    return refused_for(refusal);
  }
  if (table_start < layout_format::kLowestTableStart) {
    return refused_for(RewriteRefusal::TableTooEarly(table_start));
  }
  plan.entries_before = image.At(TablePositions{table_start}.Count());
  ByteString dead_keys = DeadKeyBytes(image, table_start);
  ByteString pairs = BuildPairs(dead_keys, configuration);
  if (int group = FirstMismatchedGroup(configuration)) {
    return refused_for(GroupMismatch(configuration, group, table_start));
  }
  if (results.Length() > layout_format::kMaxEntries) {
    RewriteRefusal refusal = Refusal(RewriteRefusal::kTooManyEntries, table_start);
    refusal.entries = results.Length();
    return refused_for(refusal);
  }
  int new_length = ComposedLength(table_start, pairs.Length(), results.Length());
  if (new_length > ByteString::kMaxLength) {
    RewriteRefusal refusal = Refusal(RewriteRefusal::kTooLong, table_start);
    refusal.length = new_length;
    return refused_for(refusal);
  }
  ByteString new_image =
      ComposeLayout(std::move(image), table_start, pairs, results, keyboard.choice);
  // The next run must find this table where this one found the old one.
  if (FindTableStart(new_image) != table_start) {
    RewriteRefusal refusal = Refusal(RewriteRefusal::kTableWouldMove, table_start);
    PlaceSearchedZero(new_image, configuration, refusal);
    return refused_for(refusal);
  }
  if (DeadKeyBytes(new_image, table_start) != dead_keys) {
    return refused_for(Refusal(RewriteRefusal::kDeadKeysWouldChange, table_start));
  }
  plan.new_image = std::move(new_image);
  return plan;
}

}  // namespace deadkeys
