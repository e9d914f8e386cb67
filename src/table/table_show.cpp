/*
 * Builds the text report of a layout's table and the sentences for its problems. ShowTable joins
 * the file's facts, the blocks of entries and the problem list; for an unreadable table the facts
 * stop after the size and the blocks are left out. Columns are measured in characters, not bytes,
 * since the text is UTF-8. DescribeProblem also words refusals for the rewrite preview.
 */
#include "table/table_show.h"

#include <algorithm>
#include <string>
#include <vector>

#include "config/config_problems.h"
#include "layout/known_layouts.h"
#include "layout/layout_image.h"
#include "layout/refusal_wording.h"
#include "services/text/cp437.h"
#include "services/text/utf8.h"
#include "table/table_blocks.h"

namespace deadkeys {

namespace {

constexpr int kGridWidth = 76;
constexpr int kMostCellsPerRow = 12;

int DisplayWidth(std::string_view utf8) {
  int width = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    // Called for its step alone: it moves i past one character, which counts as one column.
    DecodeUtf8(utf8, i);
    ++width;
  }
  return width;
}

std::string Padded(const std::string& text, int width) {
  // Text wider than the column stays whole; without the max a negative count would turn into a
  // huge unsigned length.
  return text + std::string(std::max(0, width - DisplayWidth(text)), ' ');
}

std::string Counted(std::int64_t count, const std::string& one, const std::string& many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string EntryCell(const TableEntry& entry, CodePage code_page) {
  std::string result = entry.result ? ShowByte(code_page, *entry.result) : "<none>";
  return ShowByte(code_page, entry.base) + " " + result;
}

// The cells in rows under each other, as many to a row as fit.
std::string Grid(const std::vector<std::string>& cells) {
  int cell_width = 1;
  for (const std::string& cell : cells) cell_width = std::max(cell_width, DisplayWidth(cell));
  // The 2 is the gap in front of a cell. Cells 9 wide give 76 / 11 = 6 to a row; cells 3 wide
  // would give 15 and are held to 12. The lower bound of 1 keeps a cell wider than 74 from making
  // per_row 0, by which the modulo below would divide.
  int per_row = std::clamp(kGridWidth / (cell_width + 2), 1, kMostCellsPerRow);
  std::string grid;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    bool row_ends = (i + 1) % per_row == 0 || i + 1 == cells.size();
    grid += "  ";  // the indent of a row, or the gap between two cells
    // The last cell of a row is not padded, so the grid adds no spaces at a line's end.
    grid += row_ends ? cells[i] : Padded(cells[i], cell_width);
    if (row_ends) grid += "\n";
  }
  return grid;
}

std::string Block(const std::string& heading, const std::vector<const TableEntry*>& entries,
                  CodePage code_page) {
  std::vector<std::string> cells;
  for (const TableEntry* entry : entries) cells.push_back(EntryCell(*entry, code_page));
  return heading + ", " + Counted(static_cast<int>(entries.size()), "entry", "entries") +
         "\n" + Grid(cells);
}

std::string SizeFieldNote(int size_field, std::int64_t file_size) {
  // Taken in 64 bits. A size field of 990 in a file of 1000 bytes reads as file size - 10, one of
  // 1004 as file size + 4.
  std::int64_t difference = file_size - size_field;
  if (difference >= 0) return " (file size - " + std::to_string(difference) + ")";
  return " (file size + " + std::to_string(-difference) + ")";
}

std::string Facts(const CompositionTable& table, std::string_view file_name, CodePage code_page) {
  std::string facts = "File:        " + std::string(file_name) + "\n";
  facts += "Size:        " + Counted(table.file_size, "byte", "bytes") + "\n";
  if (!table.Readable()) return facts;
  // Positions count from 1 and offsets from 0: a table at position 435 has offset 434.
  facts += "Table start: position " + std::to_string(table.table_start) + " (offset " +
           std::to_string(table.table_start - 1) + ")" + TableStartNote(table.table_start) + "\n";
  facts += "Entry count: " + std::to_string(table.entry_count) + "\n";
  if (table.size_field) {
    facts += "Size field:  " + std::to_string(*table.size_field) +
             SizeFieldNote(*table.size_field, table.file_size) + "\n";
  }
  std::string shown, hex;
  for (int group = 1; group <= table.dead_keys.Length(); ++group) {
    shown += ShowByte(code_page, table.dead_keys.At(group)) + " ";
    hex += (group == 1 ? "" : " ") + HexByte(table.dead_keys.At(group)).substr(2);
  }
  facts += "Dead keys:   " + shown + "(" + hex + ")";
  facts += "\nCode page:   " + CodePageName(code_page) + "\n";
  return facts;
}

std::string Blocks(const CompositionTable& table, CodePage code_page) {
  std::string blocks =
      "\nEach entry is a base character and the character it gives; <XX> is a byte in hex\n"
      "(<20> is the space bar).\n";
  for (const TableBlock& block : TableBlocks(table)) {
    std::string byte = ShowByte(code_page, block.dead_key) + " (" + HexByte(block.dead_key) + ")";
    // TableBlocks marks a byte that is no dead key with group 0, so this test comes before the
    // heading that gives a number.
    if (block.group == 0) {
      blocks += Block("\nByte " + byte + ", not one of the dead keys", block.entries, code_page);
      continue;
    }
    std::string heading = "\nDead key " + std::to_string(block.group) + ": " + byte;
    if (block.same_as != 0) {
      blocks += heading + ", the same byte as dead key " + std::to_string(block.same_as) + "\n";
      continue;
    }
    blocks += Block(heading, block.entries, code_page);
  }
  return blocks;
}

// number counts from 1 and must lie within the entries; 0 would wrap round to a huge index.
const TableEntry& EntryNumbered(const CompositionTable& table, int number) {
  return table.entries[static_cast<std::size_t>(number - 1)];
}

}  // namespace

// The text starts with a comma because Facts sets it straight after the offset.
std::string TableStartNote(int table_start) {
  if (const KnownLayout* keyboard = KnownLayoutForTableStart(table_start)) {
    return ", as in the " + std::string(keyboard->name) + " layout";
  }
  return ", not where the Spanish or Portuguese layout has it (deadkeys asks before a rewrite)";
}

std::string NameEntry(const TableEntry& entry, CodePage code_page) {
  return "entry " + std::to_string(entry.number) + " (" + ShowByte(code_page, entry.dead_key) +
         " " + ShowByte(code_page, entry.base) + ")";
}

// What problem.value holds depends on the kind: a number of pairs, a byte or the number of an
// earlier entry. problem.entry is read for the last three kinds, so a TableProblem made from its
// kind alone does for the first ones, up to kCutShort.
std::string DescribeProblem(const CompositionTable& table, const TableProblem& problem,
                            CodePage code_page) {
  switch (problem.kind) {
    case TableProblemKind::kTooLarge:
      return "the file is larger than " + std::to_string(layout_format::kMaxFileLength) +
             " bytes; deadkeys cannot read it";
    case TableProblemKind::kNoSignature:
      return DescribeRefusal({RewriteRefusal::kNoSignature}) + "; deadkeys refuses it";
    case TableProblemKind::kNoTable:
      return DescribeRefusal({RewriteRefusal::kTableTooEarly});
    case TableProblemKind::kCutShort:
      // The number of bytes runs from the table's start to the end of the file, both included: 500
      // - 435 + 1 = 66.
      return "the file ends before the table does: the count (" +
             std::to_string(table.entry_count) + ") needs that many results after the marker, " +
             "there are " + std::to_string(table.file_size - table.table_start + 1) + " bytes";
    case TableProblemKind::kCountDisagrees:
      return "the count (" + std::to_string(table.entry_count) +
             ") disagrees with the pairs the table holds (" + std::to_string(problem.value) + ")";
    case TableProblemKind::kStrayByte:
      return "a stray byte, " + HexByte(static_cast<unsigned char>(problem.value)) +
             ", stands between the last pair and the results";
    case TableProblemKind::kUncovered:
      return NameEntry(EntryNumbered(table, problem.entry), code_page) +
             ": not covered by the count (" + std::to_string(table.entry_count) +
             "); it has no result and the keyboard never reads it";
    case TableProblemKind::kForeignDeadKey: {
      const TableEntry& entry = EntryNumbered(table, problem.entry);
      return NameEntry(entry, code_page) + ": its dead key " + HexByte(entry.dead_key) +
             " is not one of the five";
    }
    case TableProblemKind::kRepeatedBase: {
      const TableEntry& entry = EntryNumbered(table, problem.entry);
      return NameEntry(entry, code_page) + ": base character " + ShowByte(code_page, entry.base) +
             " repeats entry " + std::to_string(problem.value) + " of dead key " +
             std::to_string(table.GroupOf(entry.dead_key)) + "; " +
             config_problem::OnlyTheFirstIsTyped();
    }
  }
  // With no default above, a compiler can warn about a kind that has no case; a value outside the
  // enumeration ends here.
  return "";
}

std::string ShowTable(const CompositionTable& table, std::string_view file_name,
                      CodePage code_page) {
  std::string report = Facts(table, file_name, code_page);
  if (table.Readable()) report += Blocks(table, code_page);
  if (table.problems.empty()) return report + "\nNo problems found.\n";
  report += "\nProblems:\n";
  for (const TableProblem& problem : table.problems) {
    report += "  " + DescribeProblem(table, problem, code_page) + "\n";
  }
  return report;
}

}  // namespace deadkeys
