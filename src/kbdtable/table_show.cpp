/*
 * Builds the text report on a layout file, as well as single sentences about an entry, a problem
 * or a table start. ShowTable hands one string to AppendFacts, AppendBlocks and AppendProblem in
 * turn, and each adds to its end, so the order of the calls is the order of the text. A table that
 * is not readable gets short facts and no blocks, but its problems are still listed. Entry
 * numbers, file positions and dead key groups count from 1.
 */
#include "kbdtable/table_show.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_problems.h"
#include "config/utf8_look.h"
#include "kbdtable/table_blocks.h"
#include "layout/known_layouts.h"
#include "layout/layout_image.h"
#include "layout/refusal_wording.h"
#include "layout/rewrite_report.h"
#include "services/text/cp437.h"
#include "services/text/hex.h"
#include "services/text/utf8.h"

namespace deadkeys {

// Literals appended as views: their lengths are known here, not measured on every append.
using namespace std::string_view_literals;

namespace {

// Digits written in place: a report has a number or two on each of its hundreds of lines.
void AppendNumber(std::string& out, std::int64_t number) {
  // The longest value, -9223372036854775808, takes 20 characters, so the buffer cannot run out and
  // the error code needs no test.
  char digits[24];
  auto written = std::to_chars(digits, digits + sizeof(digits), number);
  out.append(digits, written.ptr);
}

constexpr int kGridWidth = 76;
constexpr int kMostCellsPerRow = 12;

// The cells are the report's own UTF-8, so each character is a byte that does not continue one.
int DisplayWidth(std::string_view utf8) {
  return static_cast<int>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return !IsUtf8Continuation(static_cast<unsigned char>(c));
  }));
}

// The report is built by appending to one string: it is drawn for every layout read, and a
// temporary per piece cost more than the drawing.
void AppendCounted(std::string& out, std::int64_t count, const char* one, const char* many) {
  AppendNumber(out, count);
  out += ' ';
  out += count == 1 ? one : many;
}

void AppendEntryCell(std::string& cell, const TableEntry& entry, CodePage code_page) {
  AppendShownByte(cell, code_page, entry.base);
  cell += ' ';
  // The result is optional: an entry that the count does not cover has none, and must not be read
  // through.
  if (entry.result) {
    AppendShownByte(cell, code_page, *entry.result);
  } else {
    cell += "<none>"sv;
  }
}

// The cells in rows under each other, as many to a row as fit; widths is room kept from one
// grid to the next.
void AppendGrid(std::string& out, std::span<const std::string> cells, std::vector<int>& widths) {
  widths.clear();
  int cell_width = 1;
  for (const std::string& cell : cells) {
    widths.push_back(DisplayWidth(cell));
    cell_width = std::max(cell_width, widths.back());
  }
  int per_row = std::clamp(kGridWidth / (cell_width + 2), 1, kMostCellsPerRow);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // The last cell ends its row even when the row is not full, so the grid finishes on a line
    // end; a cell that ends a row gets no padding.
    bool row_ends = (i + 1) % per_row == 0 || i + 1 == cells.size();
    out += "  "sv;  // the indent of a row, or the gap between two cells
    out += cells[i];
    if (row_ends) {
      out += '\n';
    } else {
      // Padding goes by display columns, not bytes: "a á" is four bytes but three columns, so its
      // size would pad it one blank short.
      out.append(static_cast<std::size_t>(std::max(0, cell_width - widths[i])), ' ');
    }
  }
}

// Room for a block's cells, kept from one block to the next.
struct Grid {
  std::vector<std::string> cells;
  std::vector<int> widths;
};

// The heading is already in out.
void AppendBlock(std::string& out, const std::vector<const TableEntry*>& entries,
                 CodePage code_page, Grid& grid) {
  std::vector<std::string>& cells = grid.cells;
  // The vector only grows, so strings left from a longer block keep their buffers for the next
  // one.
  if (cells.size() < entries.size()) cells.resize(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    cells[i].clear();
    AppendEntryCell(cells[i], *entries[i], code_page);
  }
  out += ", "sv;
  AppendCounted(out, static_cast<int>(entries.size()), "entry", "entries");
  out += '\n';
  // After a block of 30 entries, one of 12 leaves 18 old cells at the end; first() keeps them out
  // of the grid.
  AppendGrid(out, std::span(cells).first(entries.size()), grid.widths);
}

// Tells how to get the field from the file size: in a file of 1000 bytes, a field of 990 shows
// (file size - 10) and one of 1010 shows (file size + 10).
void AppendSizeFieldNote(std::string& out, int size_field, std::int64_t file_size) {
  std::int64_t difference = file_size - size_field;
  out += difference >= 0 ? " (file size - " : " (file size + ";
  AppendNumber(out, difference >= 0 ? difference : -difference);
  out += ')';
}

void AppendFacts(std::string& out, const CompositionTable& table, std::string_view file_name,
                 CodePage code_page) {
  out += "File:        "sv;
  out += file_name;
  out += "\nSize:        "sv;
  AppendCounted(out, table.file_size, "byte", "bytes");
  out += '\n';
  // What follows describes the table, so an unreadable one stops at the file size.
  if (!table.Readable()) return;
  out += "Table start: position "sv;
  AppendNumber(out, table.table_start);
  out += " (offset "sv;
  // The same place counted from 0, as hex viewers do: position 435 is offset 434.
  AppendNumber(out, table.table_start - 1);
  out += ')';
  out += TableStartNote(table.table_start);
  out += "\nEntry count: "sv;
  AppendNumber(out, table.entry_count);
  out += '\n';
  if (table.size_field) {
    out += "Size field:  "sv;
    AppendNumber(out, *table.size_field);
    AppendSizeFieldNote(out, *table.size_field, table.file_size);
    out += '\n';
  }
  out += "Dead keys:   "sv;
  for (int group = 1; group <= table.dead_keys.Length(); ++group) {
    AppendShownByte(out, code_page, table.dead_keys.At(group));
    out += ' ';
  }
  out += '(';
  for (int group = 1; group <= table.dead_keys.Length(); ++group) {
    if (group != 1) out += ' ';
    AppendHexDigits(out, table.dead_keys.At(group));
  }
  out += ")\nCode page:   "sv;
  out += CodePageName(code_page);
  out += '\n';
}

void AppendBlocks(std::string& out, const CompositionTable& table, CodePage code_page) {
  out +=
      "\nEach entry is a base character and the character it gives; <XX> is a byte in hex\n"
      "(<20> is the space bar).\n";
  Grid grid;
  for (const TableBlock& block : TableBlocks(table)) {
    // Group 0 marks a byte that entries use as their dead key though it is not among the layout's
    // own, so it has no number to show.
    if (block.group == 0) {
      out += "\nByte "sv;
    } else {
      out += "\nDead key "sv;
      AppendNumber(out, block.group);
      out += ": "sv;
    }
    AppendShownByte(out, code_page, block.dead_key);
    out += " (0x"sv;
    AppendHexDigits(out, block.dead_key);
    out += ')';
    if (block.group == 0) {
      out += ", not one of the dead keys"sv;
    } else if (block.same_as != 0) {
      out += ", the same byte as dead key "sv;
      AppendNumber(out, block.same_as);
      // No grid follows this heading, so it must end its own line; for the other blocks
      // AppendBlock adds the count and the line end.
      out += '\n';
      continue;
    }
    AppendBlock(out, block.entries, code_page, grid);
  }
}

void AppendEntryName(std::string& out, const TableEntry& entry, CodePage code_page) {
  out += "entry "sv;
  AppendNumber(out, entry.number);
  out += " ("sv;
  AppendShownByte(out, code_page, entry.dead_key);
  out += ' ';
  AppendShownByte(out, code_page, entry.base);
  out += ')';
}

// Numbers start at 1, so entry 1 is entries[0]; the number must lie between 1 and entries.size().
const TableEntry& EntryNumbered(const CompositionTable& table, int number) {
  return table.entries[static_cast<std::size_t>(number - 1)];
}

}  // namespace

// The text opens with a comma because AppendFacts puts it straight after the position: 435 gives
// the Spanish layout, 436 the Portuguese one, 437 the warning.
std::string TableStartNote(int table_start) {
  if (const KnownLayout* keyboard = KnownLayoutForTableStart(table_start)) {
    return ", as in the " + std::string(keyboard->name) + " layout";
  }
  return ", not where the Spanish or Portuguese layout has it (deadkeys asks before a rewrite)";
}

std::string NameEntry(const TableEntry& entry, CodePage code_page) {
  std::string name;
  AppendEntryName(name, entry, code_page);
  return name;
}

std::string DescribeProblem(const CompositionTable& table, const TableProblem& problem,
                            CodePage code_page) {
  std::string sentence;
  AppendProblem(sentence, table, problem, code_page);
  return sentence;
}

namespace {

// The problems a file has at most once; those of an entry, which can come once per pair, are
// built in place.
std::string RareProblem(const CompositionTable& table, const TableProblem& problem) {
  // What problem.value holds depends on the kind: here the number of pairs or the stray byte, in
  // AppendProblem the entry that is repeated or the length of a UTF-8 run.
  switch (problem.kind) {
    case TableProblemKind::kTooLarge:
      return DescribeRefusal(RewriteRefusal::TooLarge(table.file_size)).Sentence() +
             "; deadkeys cannot read it";
    case TableProblemKind::kNoSignature:
      return DescribeRefusal(RewriteRefusal::NoSignature(table.image)).Sentence() +
             "; deadkeys refuses it";
    case TableProblemKind::kNoTable:
      return DescribeRefusal(RewriteRefusal::TableTooEarly(table.table_start)).Sentence();
    case TableProblemKind::kCutShort:
      // The byte at table_start counts too: with the table at 435 and a file of 450 bytes, 450 -
      // 435 + 1 = 16 bytes follow the marker.
      return "the file ends before the table does: the count (" +
             std::to_string(table.entry_count) + ") needs that many results after the marker, " +
             "there are " + std::to_string(table.file_size - table.table_start + 1) + " bytes";
    case TableProblemKind::kCountDisagrees:
      return "the count (" + std::to_string(table.entry_count) +
             ") disagrees with the pairs the table holds (" + std::to_string(problem.value) + ")";
    case TableProblemKind::kStrayByte:
      return "a stray byte, " + HexByte(static_cast<unsigned char>(problem.value)) +
             ", stands between the last pair and the results";
    // AppendProblem words these itself. Naming them instead of using a default lets a compiler
    // point out a kind added later, which would otherwise give an empty sentence.
    case TableProblemKind::kUncovered:
    case TableProblemKind::kForeignDeadKey:
    case TableProblemKind::kRepeatedBase:
    case TableProblemKind::kUtf8Results:
      break;
  }
  return "";
}

// "entries 1 and 2 (´ a, ´ e): their results look like UTF-8 ...".
void AppendUtf8Results(std::string& out, const CompositionTable& table, const TableProblem& problem,
                       std::string_view undo, CodePage code_page) {
  // The run is problem.value entries long: entry 5 with value 3 covers 5 to 7, while value 2 is
  // worded as "5 and 6".
  int first = problem.entry, last = problem.entry + problem.value - 1;
  out += "entries "sv;
  AppendNumber(out, first);
  out += last == first + 1 ? " and "sv : " to "sv;
  AppendNumber(out, last);
  out += " ("sv;
  std::string results;
  for (int number = first; number <= last; ++number) {
    const TableEntry& entry = EntryNumbered(table, number);
    if (number != first) out += ", "sv;
    AppendShownByte(out, code_page, entry.dead_key);
    out += ' ';
    AppendShownByte(out, code_page, entry.base);
    results += static_cast<char>(*entry.result);
  }
  // One character is spread over the run, a byte per entry, so each entry must have a result: 0xC3
  // and 0xA9 together are é. Utf8SequenceAt fills in the character before Utf8Seen gets the
  // sequence.
  Utf8Sequence sequence{1, problem.value, 0};
  Utf8SequenceAt(results, 0, &sequence.character);
  out += "): their results look like UTF-8 read as single bytes ("sv;
  out += config_problem::Utf8Seen(results, sequence);
  out += "), as a configuration saved as UTF-8 gives them; "sv;
  out += WrittenTableRemedy(
      "write the table again from the configuration saved as Windows-1252, or give apply "
      "--encoding utf-8 to write a UTF-8 one",
      undo);
}

}  // namespace

void AppendProblem(std::string& out, const CompositionTable& table, const TableProblem& problem,
                   CodePage code_page, std::string_view undo) {
  switch (problem.kind) {
    case TableProblemKind::kUncovered:
      AppendEntryName(out, EntryNumbered(table, problem.entry), code_page);
      out += ": not covered by the count ("sv;
      AppendNumber(out, table.entry_count);
      out += "); it has no result and the keyboard never reads it"sv;
      return;
    case TableProblemKind::kForeignDeadKey: {
      const TableEntry& entry = EntryNumbered(table, problem.entry);
      AppendEntryName(out, entry, code_page);
      out += ": its dead key 0x"sv;
      AppendHexDigits(out, entry.dead_key);
      // The number is spelled out here, while AppendFacts goes by dead_keys.Length(), so this text
      // has to follow a change of kDeadKeyCount.
      out += " is not one of the five"sv;
      return;
    }
    case TableProblemKind::kRepeatedBase: {
      const TableEntry& entry = EntryNumbered(table, problem.entry);
      AppendEntryName(out, entry, code_page);
      out += ": base character "sv;
      AppendShownByte(out, code_page, entry.base);
      out += " repeats entry "sv;
      AppendNumber(out, problem.value);
      out += " of dead key "sv;
      AppendNumber(out, table.GroupOf(entry.dead_key));
      out += "; "sv;
      out += config_problem::OnlyTheFirstIsTyped();
      return;
    }
    case TableProblemKind::kUtf8Results:
      AppendUtf8Results(out, table, problem, undo, code_page);
      return;
    default:
      out += RareProblem(table, problem);
  }
}

std::string ShowTable(const CompositionTable& table, std::string_view file_name, CodePage code_page,
                      std::string_view undo) {
  std::string report;
  // Room for the facts, a cell per entry and a line per problem, so the report grows once.
  report.reserve(1024 + 16 * table.entries.size() + 96 * table.problems.size());
  AppendFacts(report, table, file_name, code_page);
  if (table.Readable()) AppendBlocks(report, table, code_page);
  if (table.problems.empty()) {
    report += "\nNo problems found.\n"sv;
    return report;
  }
  report += "\nProblems:\n"sv;
  for (const TableProblem& problem : table.problems) {
    report += "  "sv;
    AppendProblem(report, table, problem, code_page, undo);
    report += '\n';
  }
  return report;
}

}  // namespace deadkeys
