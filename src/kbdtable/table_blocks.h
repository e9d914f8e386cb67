// A composition table grouped the way a reader looks it up: one block per dead key in group
// order, then one per byte that stands as the dead key of pairs but is none of the five. Both
// the text report and the printable card are drawn from these blocks.
#pragma once

#include <cstdint>
#include <vector>

#include "kbdtable/composition_table.h"

namespace deadkeys {

struct TableBlock {
  std::uint8_t dead_key = 0;
  int group = 0;    // 1..5; 0 for a byte that is not one of the dead keys
  int same_as = 0;  // for a dead key that repeats an earlier one: that group, holding the entries
  std::vector<const TableEntry*> entries;  // in table order; they point into the table
};

std::vector<TableBlock> TableBlocks(const CompositionTable& table);

}  // namespace deadkeys
