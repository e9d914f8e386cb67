/*
 * Builds the card as one string: the head with its inline style, a header of facts, a panel for
 * each block that TableBlocks returns, then the notes on problems. The smaller functions return
 * finished markup and the larger ones join it, so outside text has to be escaped exactly once,
 * before it goes into an element. The blocks are made before the body tag is written, because the
 * rows they need decide whether the page prints in the roomy or the dense layout. A table that
 * cannot be read gets only the header and the notes. The two time functions stand apart from the
 * page: one reads a number of seconds within a bound, the other turns seconds into a day, and the
 * caller puts that day into the heading.
 */
#include "kbdtable/table_card.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "kbdtable/key_names.h"
#include "kbdtable/table_blocks.h"
#include "kbdtable/table_show.h"
#include "services/text/hex.h"
#include "services/text/utf8.h"

namespace deadkeys {

namespace {

// Printed, the cells stand ten to a row, large; a table that would need more than this many
// rows of them gets the dense layout, seventeen smaller cells to a row, so that even a full
// table of 255 fits one sheet.
constexpr int kRoomyColumns = 10;
constexpr int kMostRoomyRows = 8;
constexpr std::int64_t kLastSecondOf9999 = 253402300799;

// System fonts for the text; the characters in a monospace face that has every Latin-1 glyph,
// so that accents standing alone (´ ¨) are drawn, and drawn alike.
constexpr const char* kStyle = R"(
*{box-sizing:border-box}
html{color-scheme:light}
body{margin:1.5rem auto;max-width:60rem;padding:0 1.25rem;color:#1b1b1b;background:#fff;
font:15px/1.4 system-ui,-apple-system,"Segoe UI",Roboto,"Noto Sans","DejaVu Sans","Liberation Sans",
Arial,sans-serif}
.key,.gives,.glyph{font-family:"DejaVu Sans Mono","Liberation Mono",Menlo,Consolas,"Courier New",
monospace}
header{border-bottom:2px solid #1b1b1b;margin-bottom:1rem}
h1{font-size:1.5rem;margin:0 0 .3rem;overflow-wrap:anywhere}
.facts{display:flex;flex-wrap:wrap;gap:.1rem 1.5rem;margin:0 0 .4rem;padding:0;list-style:none;
color:#3d3d3d}
.how{margin:0 0 .6rem;color:#3d3d3d}
.panel{border:1px solid #b5b5b5;border-radius:6px;padding:.4rem .7rem .7rem;margin:0 0 .8rem;
break-inside:avoid;page-break-inside:avoid}
.panel h2{display:flex;align-items:center;gap:.6rem;margin:0 0 .4rem;font-size:1.05rem}
.panel h2 .glyph{display:inline-block;width:2.3rem;height:2.3rem;border:1px solid #8a8a8a;
border-radius:5px;font-size:1.8rem;line-height:2.5rem;text-align:center;font-weight:normal}
.panel h2 .count{margin-left:auto;font-weight:normal;font-size:.85rem;color:#5c5c5c}
.cells{display:grid;grid-template-columns:repeat(auto-fill,minmax(3.6rem,1fr));gap:.35rem;margin:0;
padding:0;list-style:none}
.cell{border:1px solid #d6d6d6;border-radius:4px;padding:.1rem .3rem .2rem;text-align:center}
.key{display:block;text-align:left;font-size:.9rem;line-height:1.2;color:#4a4a4a}
.gives{display:block;font-size:1.9rem;line-height:1.15}
.word{font-family:inherit;font-size:.8rem}
.gives.word{font-size:.95rem;line-height:2.4}
.hex{color:#8c8c8c;font-style:italic;font-family:inherit}
.gives.hex{font-size:.95rem;line-height:2.4}
.glyph.hex,.glyph.word{width:auto;padding:0 .3rem;font-size:.9rem;line-height:2.3rem}
.note{margin:.2rem 0 0;color:#5c5c5c}
.notes{break-inside:avoid;page-break-inside:avoid}
.notes h2{font-size:1rem;margin:.6rem 0 .2rem}
.notes ul{margin:0;padding-left:1.2rem}
.notes p{margin:.2rem 0}
@page{size:A4;margin:11mm}
@media print{
body{margin:0;max-width:none;padding:0;font-size:10pt}
header{margin-bottom:4mm}
h1{font-size:15pt}
.panel{margin-bottom:3.5mm;padding:1.5mm 3mm 3mm}
.panel h2{margin-bottom:1.5mm;font-size:11pt}
.panel h2 .glyph{width:9mm;height:9mm;font-size:19pt;line-height:10mm}
.cells{grid-template-columns:repeat(10,1fr);gap:1.5mm}
.key{font-size:9pt}
.gives{font-size:23pt}
.gives.hex,.gives.word{font-size:9pt;line-height:3}
.dense .how{display:none}
.dense .panel{margin-bottom:2mm;padding:1mm 2mm 2mm}
.dense .panel h2{margin-bottom:1mm}
.dense .panel h2 .glyph{width:7mm;height:7mm;font-size:14pt;line-height:7.8mm}
.dense .cells{grid-template-columns:repeat(17,1fr);gap:1mm}
.dense .cell{padding:0 .5mm .5mm}
.dense .key{font-size:7.5pt}
.dense .gives{font-size:13pt}
.dense .gives.hex,.dense .gives.word{font-size:7pt;line-height:2.3}
.notes{font-size:9pt}
}
)";

// Text for the page: `&`, `<`, `>` and quotes as references, so no title or file name can
// make markup; bytes that are not UTF-8 and control characters, which HTML text may not
// hold, as U+FFFD.
void AppendEscaped(std::string& html, std::string_view text) {
  // The loop has no step of its own: DecodeUtf8 moves i past the bytes it has read.
  for (std::size_t i = 0; i < text.size();) {
    char32_t character = DecodeUtf8(text, i);
    switch (character) {
      case '&':
        html += "&amp;";
        break;
      case '<':
        html += "&lt;";
        break;
      case '>':
        html += "&gt;";
        break;
      case '"':
        html += "&quot;";
        break;
      case '\'':
        html += "&#39;";
        break;
      default: {
        // Tabs and line breaks count as control characters here too, so this suits single lines of
        // text, not paragraphs.
        bool control = character < 0x20 || (character >= 0x7F && character < 0xA0);
        AppendUtf8(html, control ? U'\uFFFD' : character);
      }
    }
  }
}

// Must be applied once only: a second pass would turn the `&` of `&lt;` into `&amp;` and the page
// would show the reference itself.
std::string Escaped(std::string_view text) {
  std::string html;
  AppendEscaped(html, text);
  return html;
}

// Puts its arguments in as they are, since html often holds elements already built. Plain text
// must go through Escaped before it comes here.
std::string Element(const std::string& tag, const std::string& classes, const std::string& html) {
  return "<" + tag + " class=\"" + classes + "\">" + html + "</" + tag + ">";
}

// A byte of the table: its character, "space" for the blank, or its value in hex, muted,
// when the code page leaves it undefined or it would not be seen.
std::string ByteElement(const std::string& role, CodePage code_page, unsigned char byte) {
  // The blank is tested before the code page is asked, so that it gets its word and not an empty
  // box. The added class, "word" or "hex", joins the role, and the style sheet uses the pair, as
  // in `.gives.hex`, to set these longer texts smaller than a single character.
  if (byte == ' ') return Element("span", role + " word", std::string(kSpaceKeyName));
  if (std::optional<char32_t> character = VisibleCharacter(code_page, byte)) {
    std::string text;
    AppendUtf8(text, *character);
    return Element("span", role, Escaped(text));
  }
  return Element("span", role + " hex", HexByte(byte));
}

std::string Counted(std::size_t count, const std::string& one, const std::string& many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The name beside the glyph is the accent's name if there is one, otherwise the byte's value in
// hex, and nothing if the glyph already shows that value. A blank as dead key has the word as its
// glyph, so its hex value is still given.
std::string PanelHeading(const TableBlock& block, std::size_t cells, CodePage code_page) {
  std::optional<std::string> accent = AccentName(code_page, block.dead_key);
  std::string heading = ByteElement("glyph", code_page, block.dead_key);
  // A byte without a visible character already shows its value as its glyph.
  bool glyph_is_hex = !VisibleCharacter(code_page, block.dead_key) && block.dead_key != ' ';
  std::string name = accent ? *accent : glyph_is_hex ? "" : HexByte(block.dead_key);
  // The comma is needed only after a name; without one the remark stands alone.
  if (block.group == 0)
    name += (name.empty() ? "" : ", ") + std::string("not one of the dead keys");
  if (!name.empty()) heading += " " + Element("span", "name", Escaped(name));
  // A repeated dead key has no entries in its own block, so a count here would read as zero
  // although the key does compose.
  if (block.same_as == 0) {
    heading += " " + Element("span", "count", Counted(cells, "entry", "entries"));
  }
  return Element("h2", "heading", heading);
}

// The cells are built before the heading, because the heading shows how many there are. That
// number counts the boxes drawn, not block.entries, which may also hold entries without a result.
std::string Panel(const TableBlock& block, CodePage code_page) {
  std::string cells;
  std::size_t count = 0;
  for (const TableEntry* entry : block.entries) {
    if (!entry->result) continue;  // listed under the panels: the keyboard never reads it
    cells += Element("li", "cell",
                     ByteElement("key", code_page, entry->base) +
                         ByteElement("gives", code_page, *entry->result)) +
             "\n";
    ++count;
  }
  std::string panel = "\n" + PanelHeading(block, count, code_page) + "\n";
  // The two notes exclude each other: TableBlocks sets same_as only on blocks that have a group.
  if (block.same_as != 0) {
    panel += Element("p", "note",
                     "The same byte as dead key " + std::to_string(block.same_as) +
                         "; the keyboard finds its entries there.");
  } else if (block.group == 0) {
    panel += Element("p", "note",
                     "No key types this byte as a dead key: these pairs are "
                     "never reached.") +
             "\n";
  }
  // A panel without cells keeps its heading and note but gets no empty list.
  if (count > 0) panel += Element("ol", "cells", "\n" + cells);
  return Element("section", "panel", panel + "\n") + "\n";
}

// The printed rows of cells the panels need in the roomy layout.
int RoomyRows(const std::vector<TableBlock>& blocks) {
  // Each panel starts a new row, so the rows are rounded up panel by panel and not over the total.
  // Five panels of 11 cells need 10 rows, although 55 cells in one run would need only 6.
  int rows = 0;
  for (const TableBlock& block : blocks) {
    auto has_result = [](const TableEntry* entry) { return entry->result.has_value(); };
    auto cells = std::count_if(block.entries.begin(), block.entries.end(), has_result);
    // Rounds up in whole numbers: 23 cells give (23 + 9) / 10 = 3 rows, 20 give 2 and none give 0.
    // kRoomyColumns has to equal the column count of the print rule for `.cells` in kStyle, or the
    // estimate no longer fits the page.
    rows += static_cast<int>((cells + kRoomyColumns - 1) / kRoomyColumns);
  }
  return rows;
}

std::string Header(const CompositionTable& table, const CardHeading& heading, CodePage code_page) {
  std::vector<std::string> facts;
  // The start and the count mean something only in a table that could be read; the code page and
  // the date are shown either way.
  if (table.Readable()) {
    facts.push_back("Table start: position " + std::to_string(table.table_start) +
                    TableStartNote(table.table_start));
    facts.push_back("Entry count: " + std::to_string(table.entry_count));
  }
  facts.push_back("Characters: " + CodePageName(code_page));
  facts.push_back("Date: " + heading.date);
  std::string list;
  // Every fact is escaped here in one place, the caller's date included, so they are collected as
  // plain text.
  for (const std::string& fact : facts) list += "<li>" + Escaped(fact) + "</li>";
  std::string header = "\n" + Element("h1", "title", Escaped(heading.title)) + "\n" +
                       Element("ul", "facts", list) + "\n";
  if (table.Readable()) {
    header += Element("p", "how",
                      "Type the dead key, then the key shown small in a box: you get "
                      "the large character of that box.") +
              "\n";
  }
  return "<header>" + header + "</header>\n";
}

// Sorts the problems into two lists in one pass. Entries beyond the count get a list of their own,
// where one sentence explains them all and each line only has to name its entry.
std::string Notes(const CompositionTable& table, CodePage code_page) {
  std::string uncovered, problems;
  for (const TableProblem& problem : table.problems) {
    if (problem.kind == TableProblemKind::kUncovered) {
      // Problems number the entries from 1, the vector from 0.
      const TableEntry& entry = table.entries[static_cast<std::size_t>(problem.entry - 1)];
      uncovered += "<li>" + Escaped(NameEntry(entry, code_page)) + "</li>\n";
    } else {
      problems += "<li>" + Escaped(DescribeProblem(table, problem, code_page)) + "</li>\n";
    }
  }
  std::string notes;
  if (!uncovered.empty()) {
    notes += "<h2>Not covered by the count</h2>\n" +
             Element("p", "explain",
                     "The count (" + std::to_string(table.entry_count) +
                         ") ends the table before these entries; they have no result "
                         "and the keyboard never reads them.") +
             "\n" + Element("ul", "uncovered", "\n" + uncovered) + "\n";
  }
  if (!problems.empty()) {
    // The all-clear appears only when both lists are empty; uncovered entries alone are enough to
    // hold it back.
    notes += "<h2>Problems</h2>\n" + Element("ul", "problems", "\n" + problems) + "\n";
  } else if (uncovered.empty()) {
    notes += Element("p", "fine", "No problems found.") + "\n";
  }
  return Element("section", "notes", "\n" + notes) + "\n";
}

}  // namespace

std::string CardPage(const CompositionTable& table, const CardHeading& heading,
                     CodePage code_page) {
  // Escaped for the title element only. Header escapes heading.title for itself, so it must be
  // handed the raw heading.
  std::string title = Escaped(heading.title);
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"generator\" content=\"kbdtable " DEADKEYS_VERSION
      "\">\n"
      "<title>" +
      title + ": dead keys</title>\n<style>" + kStyle + "</style>\n</head>\n";
  std::vector<TableBlock> blocks;
  // The blocks point into table's entries, so table must stay unchanged until the panels are
  // written. For an unreadable table the list stays empty, which gives 0 rows, the plain body tag
  // and no main element.
  if (table.Readable()) blocks = TableBlocks(table);
  // Exactly kMostRoomyRows rows still print roomy. The dense rules stand inside `@media print`, so
  // on screen the class changes nothing.
  page += RoomyRows(blocks) > kMostRoomyRows ? "<body class=\"dense\">\n" : "<body>\n";
  page += Header(table, heading, code_page);
  if (!blocks.empty()) {
    page += "<main>";
    for (const TableBlock& block : blocks) page += Panel(block, code_page);
    page += "</main>\n";
  }
  page += Notes(table, code_page);
  return page + "</body>\n</html>\n";
}

std::string CardDate(std::int64_t seconds) {
  using namespace std::chrono;
  // floor goes to the start of the day also for times before 1970: 86399 gives 1970-01-01, and -1
  // gives 1969-12-31, where rounding toward zero would give the day after.
  year_month_day day{floor<days>(sys_seconds{seconds * 1s})};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return text;
}

// Signs, blanks and fractions are refused because they are not digits; leading zeros are accepted,
// so "0060" is 60.
std::optional<std::int64_t> ParseEpochSeconds(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::int64_t seconds = 0;
  for (char digit : text) {
    if (digit < '0' || digit > '9') return std::nullopt;
    seconds = seconds * 10 + (digit - '0');
    // Tested after each digit and not once at the end: seconds is then at most twelve digits long
    // before the next multiplication, so input of any length cannot overflow it. The bound also
    // keeps the year CardDate prints to four digits.
    if (seconds > kLastSecondOf9999) return std::nullopt;
  }
  return seconds;
}

}  // namespace deadkeys
