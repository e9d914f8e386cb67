/*
 * Groups a table's entries under its dead keys in group order, then under the bytes that are no
 * dead key. The blocks hold pointers into table.entries, so the table must outlive them unchanged.
 */
#include "table/table_blocks.h"

#include <set>

namespace deadkeys {

namespace {

std::vector<const TableEntry*> EntriesOf(const CompositionTable& table, std::uint8_t dead_key) {
  std::vector<const TableEntry*> entries;
  for (const TableEntry& entry : table.entries) {
    if (entry.dead_key == dead_key) entries.push_back(&entry);
  }
  return entries;
}

}  // namespace

std::vector<TableBlock> TableBlocks(const CompositionTable& table) {
  std::vector<TableBlock> blocks;
  for (int group = 1; group <= table.dead_keys.Length(); ++group) {
    TableBlock block;
    block.dead_key = table.dead_keys.At(group);
    block.group = group;
    // The keyboard finds a repeated dead key's pairs under its first group only.
    if (int first = table.GroupOf(block.dead_key); first != group) {
      // With dead keys A, B, A the third block gets same_as 1 and no entries, so none is listed
      // twice.
      block.same_as = first;
    } else {
      block.entries = EntriesOf(table, block.dead_key);
    }
    blocks.push_back(std::move(block));
  }
  std::set<std::uint8_t> foreign;
  for (const TableEntry& entry : table.entries) {
    // GroupOf gives 0 for a byte that is no dead key; the set keeps such a byte once, in ascending
    // order.
    if (table.GroupOf(entry.dead_key) == 0) foreign.insert(entry.dead_key);
  }
  for (std::uint8_t dead_key : foreign) {
    blocks.push_back({dead_key, 0, 0, EntriesOf(table, dead_key)});
  }
  return blocks;
}

}  // namespace deadkeys
