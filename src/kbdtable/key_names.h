// How kbdtable names a table's keys to a user: a dead key by its accent, the blank by the key
// that types it. The card and how-to-type name them alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "services/text/code_pages.h"

namespace deadkeys {

// The space bar, where a base character is the blank.
inline constexpr std::string_view kSpaceKeyName = "space";

// The key a base character is typed with, as a user reads it: the space bar for the blank,
// otherwise the character (or its value in hex, as ShowByte shows a byte).
std::string BaseKeyShown(CodePage code_page, unsigned char base);

// "acute", "grave", "circumflex", "diaeresis" or "tilde" for a dead key byte whose character
// is that accent; none for another.
std::optional<std::string> AccentName(CodePage code_page, unsigned char dead_key);

}  // namespace deadkeys
