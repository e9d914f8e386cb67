/*
 * Finds the dead-key sequences that type one byte and words the answer. WaysToType filters the
 * table's entries down to those the keyboard reads; DescribeWays lays them out in aligned columns,
 * and NoWayToType explains an empty result, so what WaysToType returned decides which of the two
 * to call. The ways point into the table, which must stay alive and unchanged until they have been
 * described.
 */
#include "kbdtable/how_to_type.h"

#include <algorithm>

#include "kbdtable/key_names.h"
#include "services/text/utf8.h"

namespace deadkeys {

namespace {

// The entries a table's decoder found shadowed: a repeated base in its group is never read.
std::vector<bool> ShadowedEntries(const CompositionTable& table) {
  // Indexed by an entry's number, not its position, with one place more so that a number equal to
  // the count of entries fits.
  std::vector<bool> shadowed(table.entries.size() + 1, false);
  for (const TableProblem& problem : table.problems) {
    if (problem.kind == TableProblemKind::kRepeatedBase) {
      shadowed[static_cast<std::size_t>(problem.entry)] = true;
    }
  }
  return shadowed;
}

bool Gives(const TableEntry& entry, unsigned char byte) { return entry.result == byte; }

// "´ then c", "¨ then space".
std::string KeysOf(const TableEntry& entry, CodePage code_page) {
  std::string keys = ShowByte(code_page, entry.dead_key) + " then ";
  keys += BaseKeyShown(code_page, entry.base);
  return keys;
}

// "dead key 1, acute", or "dead key 1" for a byte that is no accent.
std::string DeadKeyNamed(int group, unsigned char dead_key, CodePage code_page) {
  std::string named = "dead key " + std::to_string(group);
  if (std::optional<std::string> accent = AccentName(code_page, dead_key)) named += ", " + *accent;
  return named;
}

// The report is UTF-8; a character is a byte that does not continue one.
std::size_t DisplayWidth(std::string_view utf8) {
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return !IsUtf8Continuation(static_cast<unsigned char>(c));
  }));
}

// 0x20 is left out because the blank has a sentence of its own in NoWayToType.
bool IsPrintableAscii(unsigned char byte) { return byte >= 0x21 && byte <= 0x7E; }

}  // namespace

std::vector<TypingWay> WaysToType(const CompositionTable& table, unsigned char byte) {
  std::vector<TypingWay> ways;
  if (!table.Readable()) return ways;
  std::vector<bool> shadowed = ShadowedEntries(table);
  for (const TableEntry& entry : table.entries) {
    int group = table.GroupOf(entry.dead_key);
    // Group 0 means that the entry's dead key is not one of the table's, so the keyboard does not
    // find the entry.
    if (group == 0 || !Gives(entry, byte) || shadowed[static_cast<std::size_t>(entry.number)]) {
      continue;
    }
    ways.push_back({&entry, group});
  }
  return ways;
}

std::string DescribeWays(std::string_view file_name, unsigned char byte,
                         const std::vector<TypingWay>& ways, CodePage code_page) {
  std::string report(file_name);
  report += ": " + DescribeByte(code_page, byte) + " is typed ";
  report += ways.size() == 1 ? std::string("one way") : std::to_string(ways.size()) + " ways";
  report += ":\n";
  std::vector<std::string> keys;
  std::size_t width = 0;
  for (const TypingWay& way : ways) {
    keys.push_back(KeysOf(*way.entry, code_page));
    // Widths are in characters, not bytes: "´ then c" has 8 and "¨ then space" 12, so the first is
    // followed by 12 - 8 + 2 = 6 spaces and the second by 2.
    width = std::max(width, DisplayWidth(keys.back()));
  }
  for (std::size_t i = 0; i < ways.size(); ++i) {
    const TableEntry& entry = *ways[i].entry;
    report += "  " + keys[i] + std::string(width - DisplayWidth(keys[i]) + 2, ' ');
    report += "(" + DeadKeyNamed(ways[i].group, entry.dead_key, code_page) + ")\n";
  }
  return report;
}

std::string NoWayToType(const CompositionTable& table, unsigned char byte, CodePage code_page) {
  std::string shown = DescribeByte(code_page, byte);
  std::string sentence = "no entry of the table gives " + shown;
  // The dead keys are tested first because such a byte may be printable ASCII too, as ^ is, and
  // saying that it is typed without a dead key would then be wrong.
  if (int group = table.GroupOf(byte); group != 0) {
    sentence += "; it is " + DeadKeyNamed(group, byte, code_page) +
                ", which types it alone only with an entry for " + ShowByte(code_page, byte) +
                " then " + std::string(kSpaceKeyName) + " that gives it";
  } else if (byte == ' ') {
    sentence += "; it is the blank, typed on the space bar";
  } else if (IsPrintableAscii(byte)) {
    sentence += "; it is ASCII, typed directly on the keyboard without a dead key";
  }
  // Every entry that gives the byte is counted as unread, which holds only for a byte for which
  // WaysToType returned nothing.
  auto unread = std::count_if(table.entries.begin(), table.entries.end(),
                              [byte](const TableEntry& entry) { return Gives(entry, byte); });
  if (unread > 0) {
    sentence += unread == 1 ? "; one entry that gives it is never read by the keyboard"
                            : "; " + std::to_string(unread) +
                                  " entries that give it are never read by the keyboard";
    sentence += " (kbdtable show lists the problems)";
  }
  return sentence;
}

std::string OutsideCodePage(CodePage code_page, char32_t character) {
  return NotInCodePage(code_page, character) +
         ", the code page the table is read in, so no byte of the table stands for it "
         "(--codepage reads it in another)";
}

}  // namespace deadkeys
