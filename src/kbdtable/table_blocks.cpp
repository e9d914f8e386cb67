#include "kbdtable/table_blocks.h"

#include <array>
#include <utility>

namespace deadkeys {

std::vector<TableBlock> TableBlocks(const CompositionTable& table) {
  // One pass sorts the entries by dead key, in table order; a fuzzed or damaged table can
  // name most of the 256 bytes as dead keys.
  std::array<std::size_t, 256> counts{};
  for (const TableEntry& entry : table.entries) ++counts[entry.dead_key];
  std::array<std::vector<const TableEntry*>, 256> by_dead_key;
  std::size_t block_count = static_cast<std::size_t>(table.dead_keys.Length());
  for (int dead_key = 0; dead_key < 256; ++dead_key) {
    if (counts[dead_key] == 0) continue;
    by_dead_key[dead_key].reserve(counts[dead_key]);
    ++block_count;
  }
  for (const TableEntry& entry : table.entries) by_dead_key[entry.dead_key].push_back(&entry);

  std::vector<TableBlock> blocks;
  blocks.reserve(block_count);
  for (int group = 1; group <= table.dead_keys.Length(); ++group) {
    TableBlock block;
    block.dead_key = table.dead_keys.At(group);
    block.group = group;
    // The keyboard finds a repeated dead key's pairs under its first group only.
    if (int first = table.GroupOf(block.dead_key); first != group) {
      block.same_as = first;
    } else {
      block.entries = std::move(by_dead_key[block.dead_key]);
    }
    blocks.push_back(std::move(block));
  }
  for (int dead_key = 0; dead_key < 256; ++dead_key) {
    auto byte = static_cast<std::uint8_t>(dead_key);
    if (by_dead_key[byte].empty() || table.GroupOf(byte) != 0) continue;
    blocks.push_back({byte, 0, 0, std::move(by_dead_key[byte])});
  }
  return blocks;
}

}  // namespace deadkeys
