#include "kbdtable/composition_table.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "config/utf8_look.h"
#include "layout/layout_image.h"

namespace deadkeys {

int CompositionTable::GroupOf(std::uint8_t dead_key) const {
  std::size_t at = dead_keys.View().find(static_cast<char>(dead_key));
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

bool CompositionTable::Readable() const {
  return !HasProblem(TableProblemKind::kTooLarge) && !HasProblem(TableProblemKind::kNoTable);
}

bool CompositionTable::HasProblem(TableProblemKind kind) const {
  return std::any_of(problems.begin(), problems.end(),
                     [kind](const TableProblem& problem) { return problem.kind == kind; });
}

namespace {

// The results of a configuration saved as UTF-8, as its lines leave them: each dead key's run
// of results is a result line's first bytes, looked at by the rule check reads lines with.
// The first such run is reported.
void FindUtf8Results(CompositionTable& table, const std::uint8_t* results) {
  const std::vector<TableEntry>& entries = table.entries;
  std::size_t covered = std::min(entries.size(), static_cast<std::size_t>(table.entry_count));
  for (std::size_t start = 0, end = 0; start < covered; start = end) {
    for (end = start + 1; end < covered && entries[end].dead_key == entries[start].dead_key;) ++end;
    std::string_view run(reinterpret_cast<const char*>(results) + start, end - start);
    if (std::optional<Utf8Sequence> sequence = LooksLikeUtf8(run)) {
      table.problems.push_back({TableProblemKind::kUtf8Results,
                                static_cast<int>(start) + sequence->position, sequence->length});
      return;
    }
  }
}

void DecodeEntries(CompositionTable& table) {
  const ByteString& image = table.image;
  const int pairs_at = TablePositions{table.table_start}.Pairs();
  int after_marker = image.Length() - pairs_at + 1;
  if (after_marker < table.entry_count) {
    table.problems.push_back({TableProblemKind::kCutShort});
    return;
  }
  int pair_bytes = after_marker - table.entry_count;
  int pairs = pair_bytes / 2;
  int results_start = pairs_at + pair_bytes;
  if (pairs != table.entry_count) {
    table.problems.push_back({TableProblemKind::kCountDisagrees, 0, pairs});
  }
  if (pair_bytes % 2 != 0) {
    table.problems.push_back({TableProblemKind::kStrayByte, 0, image.At(results_start - 1)});
  }
  table.entries.reserve(static_cast<std::size_t>(pairs));
  // Straight from the bytes: the sizes above keep every index inside the image.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.View().data());
  const std::uint8_t* pair = bytes + (pairs_at - 1);
  const std::uint8_t* result = bytes + (results_start - 1);
  for (int index = 0; index < pairs; ++index, pair += 2) {
    TableEntry entry;
    entry.number = index + 1;
    entry.dead_key = pair[0];
    entry.base = pair[1];
    if (index < table.entry_count) entry.result = result[index];
    table.entries.push_back(entry);
  }
  FindUtf8Results(table, result);
  // The keyboard takes the first entry for a dead key and a base; later ones are dead.
  // The first entry's number for each group and base, 0 for none yet: one flat block on the
  // stack, as this runs on every layout read. A layout's pairs number fewer than 2^16.
  static_assert(layout_format::kMaxFileLength / 2 < 0x10000);
  std::array<std::uint16_t, (layout_format::kDeadKeyCount + 1) * 256> first_entry{};
  // At most two problems an entry (beyond the count, and under no dead key): room made once.
  table.problems.reserve(table.problems.size() + 2 * table.entries.size());
  for (const TableEntry& entry : table.entries) {
    if (!entry.result) table.problems.push_back({TableProblemKind::kUncovered, entry.number});
    int group = table.GroupOf(entry.dead_key);
    if (group == 0) {
      table.problems.push_back({TableProblemKind::kForeignDeadKey, entry.number});
    } else if (entry.result) {
      std::uint16_t& first = first_entry[static_cast<std::size_t>(group) * 256 + entry.base];
      if (first == 0) {
        first = static_cast<std::uint16_t>(entry.number);
      } else {
        table.problems.push_back({TableProblemKind::kRepeatedBase, entry.number, first});
      }
    }
  }
}

}  // namespace

CompositionTable DecodeCompositionTable(std::string_view file) {
  return DecodeCompositionTable(file, static_cast<std::int64_t>(file.size()));
}

CompositionTable DecodeCompositionTable(std::string_view file, std::int64_t file_size) {
  CompositionTable table;
  table.file_size = file_size;
  if (file_size > layout_format::kMaxFileLength) {
    table.problems.push_back({TableProblemKind::kTooLarge});
    return table;
  }
  table.image = ByteString(file);
  if (!HasSignature(table.image)) table.problems.push_back({TableProblemKind::kNoSignature});
  table.size_field = ReadSizeField(table.image);
  table.table_start = FindTableStart(table.image);
  if (table.table_start < layout_format::kLowestTableStart) {
    table.problems.push_back({TableProblemKind::kNoTable});
    return table;
  }
  table.dead_keys = DeadKeyBytes(table.image, table.table_start);
  table.entry_count = table.image.At(TablePositions{table.table_start}.Count());
  DecodeEntries(table);
  return table;
}

}  // namespace deadkeys
