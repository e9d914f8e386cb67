// The card of `kbdtable card`: a layout's dead keys as one self-contained HTML page (inline
// style, no scripts, nothing fetched), a panel per dead key with the character each base key
// gives, the table's problems under the panels, laid out to print on one A4 sheet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kbdtable/composition_table.h"
#include "services/text/code_pages.h"

namespace deadkeys {

struct CardHeading {
  std::string title;  // the file name, or the title the user gave; any bytes
  std::string date;   // as the header shows it; the caller reads the clock
};

std::string CardPage(const CompositionTable& table, const CardHeading& heading, CodePage code_page);

// "2026-12-22": the day (UTC) of a time in seconds since 1970.
std::string CardDate(std::int64_t seconds);
// A time given as SOURCE_DATE_EPOCH is: whole seconds since 1970, digits only, up to the end
// of the year 9999; none for anything else.
std::optional<std::int64_t> ParseEpochSeconds(std::string_view text);

}  // namespace deadkeys
