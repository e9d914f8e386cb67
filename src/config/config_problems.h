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
std::string BaseLineWithoutBlank(int group);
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
// "the line looks like UTF-8 ('á' as C3 A1 at position 1)"; bytes are the line's.
std::string LooksLikeUtf8(std::string_view bytes, const Utf8Sequence& sequence);
// What to do about it.
std::string SaveAsWindows1252();

}  // namespace config_problem

}  // namespace deadkeys
