/*
 * Turns facts already found about a configuration file into the sentences that report them.
 * Nothing here reads the file or checks that the fact holds; the caller decides that and passes in
 * counts, positions and groups. Line length limits come from config_format, but "ten" and "five"
 * are spelled out in the texts and must be changed by hand if kGroups changes.
 */
#include "config/config_problems.h"

#include "services/text/hex.h"
#include "services/text/utf8.h"

namespace deadkeys {

namespace config_problem {

namespace {

// Group numbers and counts arrive as int and convert implicitly, so they must not be negative: -1
// would print as a huge number.
std::string Number(std::size_t value) { return std::to_string(value); }

std::string Bytes(std::size_t count) { return Number(count) + (count == 1 ? " byte" : " bytes"); }

}  // namespace

std::string TooFewLines(int lines_found) {
  std::string needed = "it needs ten, a base line and a result line for each of the five dead keys";
  if (lines_found == 0) return "the file holds no lines; " + needed;
  return "the file ends after line " + Number(lines_found) + "; " + needed;
}

// Adds one likely cause to the line count. The end-of-file mark wins over bare line feeds when
// both are set, and its position is not given here, hence nullopt.
std::string EndsEarly(const ConfigurationShortfall& shortfall) {
  std::string sentence = TooFewLines(shortfall.lines_found);
  if (shortfall.end_of_file_mark) return sentence + "; " + EndOfFileMark(std::nullopt);
  if (shortfall.line_feeds) return sentence + "; " + LineFeedsDoNotEndLines();
  return sentence + " (a line ends at a carriage return)";
}

std::string EndOfFileMark(std::optional<std::size_t> position) {
  std::string where = position ? "byte 0x1A at position " + Number(*position) : "a byte 0x1A";
  return where + " ends the file; nothing after it is read";
}

std::string LineFeedsDoNotEndLines() {
  return "a line feed without a carriage return does not end a line; lines must end with CR LF";
}

// With the reader's limit of 255, a line holds at most 254 bytes. Unless the length is exact, the
// sentence also says that the remaining lines are read from this one.
std::string LineTooLong(std::size_t length, LineLength known) {
  std::string said = Bytes(length);
  if (known == LineLength::kAtLeast) said = "at least " + said;
  if (known == LineLength::kMoreThan) said = "more than " + said;
  return "the line has " + said + "; a line holds at most " + Number(config_format::kLongestLine) +
         " (the reader cuts it after " + Number(config_format::kLineLimit) + ")" +
         (known == LineLength::kExactly
              ? ""
              : ", so deadkeys reads the rest of its ten lines from this one and nothing after it");
}

std::string BaseLineWithoutBlank(int group) {
  return "the base line for dead key " + Number(group) +
         " has no blank; its base characters must end with one (the blank stands for the "
         "space bar)";
}

std::string NoBaseLineHasItsBlank() {
  return "no base line has a blank to end its base characters: an editor probably stripped "
         "the trailing blanks; put one back at the end of each base line, and keep them by "
         "turning off the editor's removal of trailing whitespace for this file (in "
         ".editorconfig: trim_trailing_whitespace = false)";
}

// The blank's 1-based position is also the length the result line needs, one byte per base
// character plus one for the blank: five characters put the blank at 6, so 6 bytes are needed.
std::string ResultLineTooShort(int group, std::size_t length, std::size_t blank) {
  return "the result line for dead key " + Number(group) + " has " + Bytes(length) +
         "; the blank of its base line is at position " + Number(blank) + ", so it needs " +
         Number(blank);
}

std::string ResultLineTooLong(int group, std::size_t length, std::size_t blank) {
  return "the result line for dead key " + Number(group) + " has " + Bytes(length) +
         "; the blank of its base line is at position " + Number(blank) +
         ", so the bytes after position " + Number(blank) + " are ignored";
}

// The text in more follows the number directly, so it must bring its own leading space or
// punctuation.
std::string ZeroByte(std::size_t position, const std::string& more) {
  return "zero byte at position " + Number(position) + more +
         "; it would move the table's marker on the next run";
}

std::string OnlyTheFirstIsTyped() { return "only the first can ever be typed"; }

std::string TooManyEntries(int entries, int most) {
  return "the configuration gives " + Number(entries) + " entries; a layout holds at most " +
         Number(most);
}

// A byte order mark is named because it would show as nothing between quotes. Positions count from
// 1: a two-byte character at position 3 is substr(2, 2), and position 0 would make substr throw.
std::string Utf8Seen(std::string_view bytes, const Utf8Sequence& sequence) {
  if (sequence.character == 0xFEFF) return "a byte order mark";
  std::string seen = "'";
  AppendUtf8(seen, sequence.character);
  return seen + "' as " +
         HexBytes(bytes.substr(static_cast<std::size_t>(sequence.position) - 1,
                               static_cast<std::size_t>(sequence.length)));
}

std::string LooksLikeUtf8(std::string_view bytes, const Utf8Sequence& sequence) {
  return "the line looks like UTF-8 (" + Utf8Seen(bytes, sequence) + " at position " +
         Number(static_cast<std::size_t>(sequence.position)) + ")";
}

std::string ReadsAsUtf8Draft(const DraftMarks& marks) {
  std::string seen;
  // Puts the comma only before the second and later marks; with no mark set, the parentheses stay
  // empty.
  auto add = [&seen](bool has, const char* what) {
    if (has) seen += (seen.empty() ? "" : ", ") + std::string(what);
  };
  add(marks.letters, "UTF-8 letters");
  add(marks.escapes, "\\xHH escapes");
  add(marks.line_feeds, "LF line ends");
  return "the file reads as a UTF-8 draft (" + seen + ")";
}

std::string SaveAsWindows1252() {
  return "save the file as Windows-1252 (ANSI), the layout's 8-bit code page, not as UTF-8";
}

}  // namespace config_problem

}  // namespace deadkeys
