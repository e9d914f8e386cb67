// Layout files for tests, built byte by byte: "DS", a header with a few zero bytes and the size
// field, the five dead keys, the entry count, the zero marker, the pairs and the results.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace deadkeys::testing {

// The five dead keys of the Spanish and Portuguese layouts in Windows-1252: ´ ` ^ ¨ ~.
inline constexpr std::string_view kUsualDeadKeys = "\xB4`^\xA8~";

// The bytes before the entry count: table_start - 3 of them, ending with the dead keys.
std::string LayoutPrefix(std::string_view dead_keys, int table_start = 435);

// A whole file; count defaults to the number of results, and the size field is set as the
// program sets it for a table at 435 or 436 (the file's length - 28).
std::string LayoutFile(std::string_view pairs, std::string_view results,
                       std::string_view dead_keys = kUsualDeadKeys, int table_start = 435,
                       std::optional<int> count = std::nullopt);

// A layout whose table is full: 255 entries, 51 for each usual dead key (50 letters and
// digits, then the space entry), giving every byte from 0x80 up in turn, so the bytes that
// Windows-1252 leaves undefined or that print as nothing are among them.
std::string FullTableLayout();

}  // namespace deadkeys::testing
