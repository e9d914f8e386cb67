// The answer of `kbdtable how-to-type`: every way a layout's table types one character, dead
// key then base key, in table order, counting only the entries the keyboard reads; and, when
// there is none, why, with what helps instead.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kbdtable/composition_table.h"
#include "services/text/code_pages.h"

namespace deadkeys {

struct TypingWay {
  const TableEntry* entry;  // points into the table
  int group;                // the dead key's group, 1..5: where the keyboard finds the entry
};

// The entries that give the byte and take effect: covered by the count, under one of the
// five dead keys, and the first of their group for their base.
std::vector<TypingWay> WaysToType(const CompositionTable& table, unsigned char byte);

// "FILE: 'ç' (0xE7) is typed 2 ways:", then a line per way: "  ´ then c  (dead key 1, acute)".
std::string DescribeWays(std::string_view file_name, unsigned char byte,
                         const std::vector<TypingWay>& ways, CodePage code_page);

// Why no way types the byte, as one sentence without the file: no entry gives it, and where
// it helps, that it is a dead key's own character, a character typed without a dead key, or
// given only by entries the keyboard never reads.
std::string NoWayToType(const CompositionTable& table, unsigned char byte, CodePage code_page);

// A character the table cannot hold: it is not in the code page the table is read in.
std::string OutsideCodePage(CodePage code_page, char32_t character);

}  // namespace deadkeys
