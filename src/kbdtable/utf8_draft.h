// A configuration as UTF-8 text that people can edit in any editor: each byte as the character
// its code page gives it, "\xHH" for a byte the code page leaves undefined and for a control
// byte, "\\" for a backslash, LF line ends. Encoding such a draft gives back the bytes the
// program reads: the code page's bytes with CR LF line ends.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "services/text/code_pages.h"

namespace deadkeys {

// The most a draft may hold. Ten lines of the longest deadkeys reads, each byte written as a
// four-character escape, fit in it many times over; a longer file is not a draft, and reading
// one without end (a device, a runaway pipe) would never finish.
constexpr std::size_t kMostDraftBytes = 1024 * 1024;

struct DraftError {
  int line = 0;    // 1-based
  int column = 0;  // 1-based, counted in characters
  std::string text;
};

struct EncodedDraft {
  std::string bytes;  // when there is no error
  std::optional<DraftError> error;
};

// The configuration's lines, as the program's line rules read them, as UTF-8 text.
std::string ConfigurationToDraft(std::string_view configuration, CodePage code_page);

// A draft with LF or CR LF line ends (a leading byte order mark is skipped) as configuration
// bytes; the first character the code page cannot carry, malformed escape, invalid UTF-8 or
// byte the configuration's line rules would not give back is an error. Whatever is encoded
// reads back, line by line, as the draft's characters.
EncodedDraft DraftToConfiguration(std::string_view draft, CodePage code_page);

// "FILE:LINE:COLUMN: text".
std::string FormatDraftError(std::string_view file_name, const DraftError& error);

}  // namespace deadkeys
