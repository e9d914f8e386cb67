#include "kbdtable/table_export.h"

#include <algorithm>
#include <array>
#include <optional>

#include "config/config_format.h"
#include "config/config_reader.h"
#include "kbdtable/config_lines.h"
#include "kbdtable/rewrite_preview.h"
#include "kbdtable/table_show.h"
#include "layout/known_layouts.h"
#include "layout/layout_format.h"
#include "layout/layout_writer.h"
#include "layout/pair_builder.h"
#include "services/text/hex.h"

namespace deadkeys {

namespace {

using config_format::kGroups;
using config_format::kLongestLine;
constexpr std::uint8_t kBlank = config_format::kBlank;
constexpr char kLineFeed = '\n';

struct PlannedEntry {
  int old_number = 0;  // 0 for a space entry the old table lacks
  std::uint8_t base = 0;
  std::uint8_t result = 0;
};
using Plan = std::array<std::vector<PlannedEntry>, kGroups>;
using Lines = std::array<std::string, config_format::kLines>;

struct Fault {
  int entry_number;  // 0 for an added entry
  int group;         // 1-based
  std::string reason;
};

PlannedEntry Planned(const TableEntry& entry) {
  return {entry.number, entry.base, entry.result.value_or(0)};
}

std::uint8_t DeadKey(const CompositionTable& table, int group) { return table.dead_keys.At(group); }

// The old table read the way the program writes one: group after group, each up to and
// including its first blank.
std::optional<Plan> ExactPlan(const CompositionTable& table) {
  Plan plan;
  std::size_t next = 0;
  for (int group = 1; group <= kGroups; ++group) {
    for (bool group_ended = false; !group_ended;) {
      if (next == table.entries.size() || table.entries[next].dead_key != DeadKey(table, group)) {
        return std::nullopt;
      }
      const TableEntry& entry = table.entries[next++];
      plan[group - 1].push_back(Planned(entry));
      group_ended = entry.base == kBlank;
    }
  }
  if (next != table.entries.size()) return std::nullopt;
  return plan;
}

// The same compositions in the program's order: each dead key's entries as they stand, then its
// space entry, or a new one giving the dead key itself.
Plan CanonicalPlan(const CompositionTable& table, std::vector<Fault>& faults) {
  Plan plan;
  std::array<std::optional<PlannedEntry>, kGroups> space_entries;
  for (const TableEntry& entry : table.entries) {
    int group = table.GroupOf(entry.dead_key);
    if (group == 0) continue;
    if (entry.base != kBlank) {
      plan[group - 1].push_back(Planned(entry));
    } else if (!space_entries[group - 1]) {
      space_entries[group - 1] = Planned(entry);
    } else {
      faults.push_back({entry.number, group,
                        "a second blank base for dead key " + std::to_string(group) +
                            ", where a configuration gives each dead key one"});
    }
  }
  for (int group = 1; group <= kGroups; ++group) {
    plan[group - 1].push_back(
        space_entries[group - 1].value_or(PlannedEntry{0, kBlank, DeadKey(table, group)}));
  }
  return plan;
}

void EntryFaults(const CompositionTable& table, std::vector<Fault>& faults) {
  for (const TableEntry& entry : table.entries) {
    int group = table.GroupOf(entry.dead_key);
    if (group == 0) {
      faults.push_back(
          {entry.number, 0, "its dead key " + HexByte(entry.dead_key) + " is not one of the five"});
    }
    // A zero byte in the table would be taken for the marker on the next run.
    if (entry.base == 0)
      faults.push_back({entry.number, group, "its base character is a zero byte"});
    if (entry.result == 0) faults.push_back({entry.number, group, "its result is a zero byte"});
  }
}

Lines PlanLines(const Plan& plan) {
  Lines lines;
  for (int group = 1; group <= kGroups; ++group) {
    std::string& bases = lines[config_format::BaseLineOf(group) - 1];
    std::string& results = lines[config_format::ResultLineOf(group) - 1];
    for (const PlannedEntry& entry : plan[group - 1]) {
      bases += static_cast<char>(entry.base);
      results += static_cast<char>(entry.result);
    }
    // A line feed just before the line end would keep the carriage return from ending the
    // line; a byte after the results is never read, so one blank keeps them apart.
    if (results.back() == kLineFeed) results += ' ';
  }
  return lines;
}

std::string LineRuleReason(LineRuleFault fault) {
  switch (fault) {
    case LineRuleFault::kEndOfFileMark:
      return " 0x1A would end the configuration file";
    case LineRuleFault::kCarriageReturn:
      return " is a carriage return, which would end its line";
    case LineRuleFault::kLeadingLineFeed:
      return " is a line feed at the start of a line, which the reader skips";
    case LineRuleFault::kTrailingLineFeed:
      return " is a line feed at the end of a line, which keeps the line end from ending it";
  }
  return "";
}

// The bytes that the reader's line rules would not give back as they stand.
void LineFaults(const Plan& plan, const Lines& lines, std::vector<Fault>& faults) {
  for (int number = 1; number <= config_format::kLines; ++number) {
    const std::string& line = lines[number - 1];
    int group = config_format::GroupOfLine(number);
    const std::vector<PlannedEntry>& entries = plan[group - 1];
    std::string what =
        number == config_format::BaseLineOf(group) ? "its base character" : "its result";
    auto fault = [&](std::size_t position, const std::string& reason) {
      const PlannedEntry& entry = entries[std::min(position, entries.size() - 1)];
      faults.push_back({entry.old_number, group, reason});
    };
    for (const UncarriedByte& uncarried : UncarriedBytes(line, number == 1)) {
      fault(uncarried.index, what + LineRuleReason(uncarried.fault));
    }
    if (line.size() > kLongestLine) {
      fault(kLongestLine, "its line would hold " + std::to_string(config_format::kLineLimit) +
                              " bytes or more, more than the reader keeps");
    }
  }
}

void CountFault(const Plan& plan, std::vector<Fault>& faults) {
  int entries = 0;
  for (int group = 0; group < kGroups; ++group) {
    for (const PlannedEntry& entry : plan[group]) {
      if (++entries == layout_format::kMaxEntries + 1) {
        faults.push_back({entry.old_number, group + 1,
                          "the rebuilt table would hold more than " +
                              std::to_string(layout_format::kMaxEntries) + " entries"});
      }
    }
  }
}

std::string NamePlanned(const CompositionTable& table, const PlannedEntry& entry, int group,
                        CodePage code_page) {
  if (entry.old_number > 0) {
    return NameEntry(table.entries[static_cast<std::size_t>(entry.old_number - 1)], code_page);
  }
  return "the space entry added for dead key " + std::to_string(group) + " (" +
         ShowByte(code_page, DeadKey(table, group)) + " " + ShowByte(code_page, kBlank) + ")";
}

std::string Refusal(const CompositionTable& table, const std::vector<Fault>& faults,
                    CodePage code_page) {
  // The first entry of the old table at fault; entries the rebuild would add come last.
  auto order = [](const Fault& fault) {
    return fault.entry_number > 0 ? fault.entry_number : 1000 + fault.group;
  };
  const Fault& first =
      *std::min_element(faults.begin(), faults.end(),
                        [&](const Fault& a, const Fault& b) { return order(a) < order(b); });
  std::string name;
  if (first.entry_number > 0) {
    name = NameEntry(table.entries[static_cast<std::size_t>(first.entry_number - 1)], code_page);
  } else {
    name = NamePlanned(table, PlannedEntry{}, first.group, code_page);
  }
  return name + ": " + first.reason + "; no configuration can give this table";
}

std::string Text(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string PlannedPairs(const CompositionTable& table, const Plan& plan) {
  std::string pairs;
  for (int group = 0; group < kGroups; ++group) {
    for (const PlannedEntry& entry : plan[group]) {
      pairs += static_cast<char>(DeadKey(table, group + 1));
      pairs += static_cast<char>(entry.base);
    }
  }
  return pairs;
}

std::string PlannedResults(const Plan& plan) {
  std::string results;
  for (const auto& group : plan) {
    for (const PlannedEntry& entry : group) results += static_cast<char>(entry.result);
  }
  return results;
}

// Reads the text back as the program would and names the first planned entry it does not give.
// A backstop only: the entry faults and the line faults above already refuse every byte the
// line rules cannot carry, so no table reaches a refusal here (27 million fuzzed layouts did
// not). It stays so that a line rule added to the reader without its fault here refuses an
// export instead of writing a configuration that gives another table.
std::optional<std::string> RoundTripFault(const CompositionTable& table, const Plan& plan,
                                          const std::string& text, CodePage code_page) {
  std::optional<Configuration> read = ParseConfiguration(text).configuration;
  std::string pairs = PlannedPairs(table, plan);
  std::string results = PlannedResults(plan);
  std::string read_pairs, read_results;
  if (read && FirstMismatchedGroup(*read) == 0) {
    read_pairs = std::string(BuildPairs(table.dead_keys, *read).View());
    read_results = std::string(read->result_string.View());
  }
  if (read_pairs == pairs && read_results == results) return std::nullopt;
  std::size_t index = 0;
  for (int group = 0; group < kGroups; ++group) {
    for (const PlannedEntry& entry : plan[group]) {
      bool same = read_pairs.compare(2 * index, 2, pairs, 2 * index, 2) == 0 &&
                  read_results.compare(index, 1, results, index, 1) == 0;
      if (!same) {
        return NamePlanned(table, entry, group + 1, code_page) +
               ": the configuration file's line rules do not carry it";
      }
      ++index;
    }
  }
  return "the configuration does not read back as written";
}

// The entries that keep their order against each other, as long a run as there is; the others
// count as moved.
std::vector<bool> KeptInOrder(const std::vector<int>& old_numbers) {
  std::size_t n = old_numbers.size();
  std::vector<int> longest(n, 1), previous(n, -1);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (old_numbers[j] < old_numbers[i] && longest[j] + 1 > longest[i]) {
        longest[i] = longest[j] + 1;
        previous[i] = static_cast<int>(j);
      }
    }
  }
  std::vector<bool> kept(n, false);
  if (n == 0) return kept;
  int at = static_cast<int>(std::max_element(longest.begin(), longest.end()) - longest.begin());
  for (; at >= 0; at = previous[at]) kept[at] = true;
  return kept;
}

void SizeFieldDifference(const CompositionTable& table, const Plan& plan,
                         std::vector<std::string>& differences) {
  const KnownLayout* keyboard = KnownLayoutForTableStart(table.table_start);
  if (!keyboard || !table.size_field) return;
  ByteString rebuilt =
      ComposeLayout(table.image, table.table_start, ByteString(PlannedPairs(table, plan)),
                    ByteString(PlannedResults(plan)), keyboard->choice);
  int size_field = ReadSizeField(rebuilt).value_or(0);
  if (size_field == *table.size_field) return;
  differences.push_back("the size field goes from " + std::to_string(*table.size_field) + " to " +
                        std::to_string(size_field) + ", as the program writes it for the " +
                        keyboard->name + " layout");
}

// Whether the old table had more entries of this entry's dead key after it.
bool HadEntriesAfter(const CompositionTable& table, const PlannedEntry& entry) {
  const TableEntry& old = table.entries[static_cast<std::size_t>(entry.old_number - 1)];
  for (std::size_t i = static_cast<std::size_t>(old.number); i < table.entries.size(); ++i) {
    if (table.entries[i].dead_key == old.dead_key) return true;
  }
  return false;
}

std::vector<std::string> Differences(const CompositionTable& table, const Plan& plan,
                                     CodePage code_page) {
  std::vector<std::string> differences;
  std::vector<int> old_numbers;
  int new_number = 0;
  for (int group = 0; group < kGroups; ++group) {
    for (const PlannedEntry& entry : plan[group]) {
      ++new_number;
      if (entry.old_number > 0) {
        old_numbers.push_back(entry.old_number);
        continue;
      }
      std::string dead_key = ShowByte(code_page, DeadKey(table, group + 1));
      differences.push_back("entry " + std::to_string(new_number) + " (" + dead_key + " " +
                            ShowByte(code_page, kBlank) + ") is added: dead key " +
                            std::to_string(group + 1) +
                            " has no space entry, so it gets one "
                            "giving " +
                            dead_key + " itself");
    }
  }
  std::vector<bool> kept = KeptInOrder(old_numbers);
  new_number = 0;
  std::size_t real_index = 0;
  for (int group = 0; group < kGroups; ++group) {
    for (const PlannedEntry& entry : plan[group]) {
      ++new_number;
      if (entry.old_number == 0) continue;
      if (kept[real_index++]) continue;
      std::string why = entry.base == kBlank && HadEntriesAfter(table, entry)
                            ? "a dead key's space entry comes last"
                            : "the program writes each dead key's entries together, in the dead "
                              "keys' order";
      differences.push_back(NamePlanned(table, entry, group + 1, code_page) + " becomes entry " +
                            std::to_string(new_number) + ": " + why);
    }
  }
  if (new_number != table.entry_count) {
    differences.push_back("the count goes from " + std::to_string(table.entry_count) + " to " +
                          std::to_string(new_number));
  }
  SizeFieldDifference(table, plan, differences);
  return differences;
}

}  // namespace

ExportResult ExportConfiguration(const CompositionTable& table, CodePage code_page) {
  ExportResult result;
  for (const TableProblem& problem : table.problems) {
    if (problem.kind == TableProblemKind::kForeignDeadKey) continue;  // named with its entry
    if (problem.kind == TableProblemKind::kRepeatedBase) continue;    // a line carries it as is
    if (problem.kind == TableProblemKind::kUtf8Results) continue;     // bytes, carried as they are
    result.refusal = DescribeProblem(table, problem, code_page);
    return result;
  }
  std::vector<Fault> faults;
  EntryFaults(table, faults);
  std::optional<Plan> exact = ExactPlan(table);
  Plan plan = exact ? *exact : CanonicalPlan(table, faults);
  Lines lines = PlanLines(plan);
  LineFaults(plan, lines, faults);
  CountFault(plan, faults);
  if (!faults.empty()) {
    result.refusal = Refusal(table, faults, code_page);
    return result;
  }
  std::string text = Text(lines);
  if (std::optional<std::string> fault = RoundTripFault(table, plan, text, code_page)) {
    result.refusal = *fault;
    return result;
  }
  // A configuration is worth exporting only if deadkeys writes the table back from it; some
  // layouts it refuses to rewrite whatever the configuration says.
  RewritePreview rewrite =
      PreviewRewrite(table, text, PlannedLayoutForTableStart(table.table_start), true);
  if (!rewrite.accepted) {
    result.refusal = rewrite.refusal;
    return result;
  }
  result.exported = true;
  result.configuration = text;
  result.differences = Differences(table, plan, code_page);
  return result;
}

}  // namespace deadkeys
