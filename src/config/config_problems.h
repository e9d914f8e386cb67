// How the problems of a configuration file are worded, for every report that names one: the
// companion's check and the explanation after a run. One wording, so that a user who meets a
// problem in one place recognises it in the other.
#pragma once

#include <optional>
#include <string>

#include "config/config_reader.h"
#include "config/utf8_look.h"

namespace deadkeys {

namespace config_problem {

// "the file ends after line 3; it needs ten, a base line and a result line for each of the
// five dead keys" (or "the file holds no lines; ...").
std::string TooFewLines(int lines_found);
// A file that ends before its tenth line, and why, when the lines found tell it: "the file ends
// after line 3; it needs ten, ...; a byte 0x1A ends the file; nothing after it is read".
std::string EndsEarly(const ConfigurationShortfall& shortfall);
// A 0x1A byte, at a position of its line when it is known.
std::string EndOfFileMark(std::optional<std::size_t> position);
// What a line feed without a carriage return means to the reader.
std::string LineFeedsDoNotEndLines();
// How much of a line over the limit is known: all of it, or only that it is at least, or more
// than, so long (the reading stopped inside it, so the rest of the ten lines came from it).
enum class LineLength { kExactly, kAtLeast, kMoreThan };
// "the line has 273 bytes; a line holds at most 254 (the reader cuts it after 255)".
std::string LineTooLong(std::size_t length, LineLength known);
std::string BaseLineWithoutBlank(int group);
// No base line has the blank that ends its base characters: what an editor that strips
// trailing blanks leaves, and how to keep them.
std::string NoBaseLineHasItsBlank();
// A result line shorter than the position of its base line's first blank.
std::string ResultLineTooShort(int group, std::size_t length, std::size_t blank);
// A result line longer than that position: its extra bytes are never read.
std::string ResultLineTooLong(int group, std::size_t length, std::size_t blank);
// "zero byte at position 3", then more (such as how many follow), then what it does.
std::string ZeroByte(std::size_t position, const std::string& more);
// After a base character repeated within a group.
std::string OnlyTheFirstIsTyped();
// most is the layout's limit.
std::string TooManyEntries(int entries, int most);
// "'á' as C3 A1" (or "a byte order mark"): a sequence of bytes and the character it makes.
std::string Utf8Seen(std::string_view bytes, const Utf8Sequence& sequence);
// "the line looks like UTF-8 ('á' as C3 A1 at position 1)"; bytes are the line's.
std::string LooksLikeUtf8(std::string_view bytes, const Utf8Sequence& sequence);
// "the file reads as a UTF-8 draft (UTF-8 letters, LF line ends)".
std::string ReadsAsUtf8Draft(const DraftMarks& marks);
// What to do about it.
std::string SaveAsWindows1252();

}  // namespace config_problem

}  // namespace deadkeys
