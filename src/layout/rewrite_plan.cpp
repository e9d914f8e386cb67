#include "layout/rewrite_plan.h"

#include <utility>

#include "layout/layout_format.h"
#include "layout/layout_image.h"
#include "layout/layout_writer.h"
#include "layout/pair_builder.h"

namespace deadkeys {

namespace {

// The group (1-based) that gave the entry with this 0-based index.
int GroupOfEntry(const Configuration& configuration, int entry) {
  for (int group = 1; group <= config_format::kGroups; ++group) {
    entry -= configuration.result_counts[group - 1];
    if (entry < 0) return group;
  }
  return 0;
}

// The first group whose base or result characters put a zero byte where the table start is
// looked for; 0 when only a dead key does (the layout's, not the lines').
int FirstGroupWithSearchedZero(const ByteString& new_image, int table_start,
                               const Configuration& configuration) {
  TablePositions table{table_start};
  int pairs = configuration.result_string.Length();
  int searched_end = new_image.Length() - layout_format::kUnsearchedTail;
  int first = 0;
  for (int position = table.Pairs(); position <= searched_end; ++position) {
    if (new_image.At(position) != 0) continue;
    int offset = position - table.Pairs();
    int group = 0;
    if (position >= table.Results(pairs)) {
      group = GroupOfEntry(configuration, position - table.Results(pairs));
    } else if (offset % 2 == 1) {
      group = GroupOfEntry(configuration, offset / 2);
    }
    if (group != 0 && (first == 0 || group < first)) first = group;
  }
  return first;
}

RewritePlan Refused(int table_start, RewriteRefusal::Reason reason, int group = 0) {
  return RewritePlan{RewriteRefusal{reason, group}, table_start, ByteString()};
}

}  // namespace

std::optional<RewriteRefusal> CheckLayoutImage(const ByteString& image) {
  if (!HasSignature(image)) return RewriteRefusal{RewriteRefusal::kNoSignature};
  return std::nullopt;
}

RewritePlan PlanRewrite(ByteString image, const Configuration& configuration, int keyboard) {
  int table_start = FindTableStart(image);
  if (std::optional<RewriteRefusal> refusal = CheckLayoutImage(image)) {
    return RewritePlan{refusal, table_start, ByteString()};
  }
  if (table_start < layout_format::kLowestTableStart) {
    return Refused(table_start, RewriteRefusal::kTableTooEarly);
  }
  ByteString dead_keys = DeadKeyBytes(image, table_start);
  ByteString pairs = BuildPairs(dead_keys, configuration);
  if (int group = FirstMismatchedGroup(configuration)) {
    return Refused(table_start, RewriteRefusal::kGroupMismatch, group);
  }
  const ByteString& results = configuration.result_string;
  if (results.Length() > layout_format::kMaxEntries) {
    return Refused(table_start, RewriteRefusal::kTooManyEntries);
  }
  if (ComposedLength(table_start, pairs.Length(), results.Length()) > ByteString::kMaxLength) {
    return Refused(table_start, RewriteRefusal::kTooLong);
  }
  ByteString new_image = ComposeLayout(std::move(image), table_start, pairs, results, keyboard);
  // The next run must find this table where this one found the old one.
  if (FindTableStart(new_image) != table_start) {
    return Refused(table_start, RewriteRefusal::kTableWouldMove,
                   FirstGroupWithSearchedZero(new_image, table_start, configuration));
  }
  if (DeadKeyBytes(new_image, table_start) != dead_keys) {
    return Refused(table_start, RewriteRefusal::kDeadKeysWouldChange);
  }
  return RewritePlan{std::nullopt, table_start, std::move(new_image)};
}

}  // namespace deadkeys
