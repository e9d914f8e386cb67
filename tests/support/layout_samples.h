// Small layout files and configurations for tests, built the way the real ones are laid out.
#pragma once

#include <string>
#include <vector>

namespace deadkeys {

constexpr const char* kSpanishDeadKeys = "\xB4`^\xA8~";

// A layout file whose entries start at table_start: "DS", header bytes (with a zero byte
// among them, as real headers have), the five dead keys, the count, the zero marker and the
// old entries.
std::string MakeLayout(int table_start, const std::string& old_entries = "aAeEiIoOuU  ");

// Lines joined with CR LF after each.
std::string ConfigText(const std::vector<std::string>& lines);

// Five groups, each "aeiou " with its five accented results and the dead key for the blank.
std::string CommonConfig();

}  // namespace deadkeys
