// The 8-bit code pages a layout's characters can be read in (Windows-1252, 850, 437), and how
// one byte is shown to a user on a UTF-8 terminal: its character, or its value in hex when the
// code page gives it none or the character would not be seen.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace deadkeys {

enum class CodePage { kWindows1252, kDos850, kDos437 };

// "1252", "850" or "437".
std::optional<CodePage> ParseCodePage(std::string_view number);
// "Windows-1252", "DOS 850", "DOS 437".
std::string CodePageName(CodePage code_page);
// "1252", "850", "437".
std::string CodePageNumber(CodePage code_page);
// Every code page's number, the default (1252) first.
std::vector<std::string> CodePageNumbers();

// The Unicode character of a byte; none for the bytes the code page leaves undefined.
std::optional<char32_t> CodePageCharacter(CodePage code_page, unsigned char byte);
// The byte that gives this character, read through the same table; none when the code page
// has no byte for it.
std::optional<unsigned char> CodePageByte(CodePage code_page, char32_t character);

// The character when it can be seen: none for undefined bytes, control bytes, the blank and
// the characters that print as nothing (no-break space, soft hyphen).
std::optional<char32_t> VisibleCharacter(CodePage code_page, unsigned char byte);
// The visible character as UTF-8, otherwise "<XX>".
std::string ShowByte(CodePage code_page, unsigned char byte);
// The same, added to the end of out: reports are built in one string, not from temporaries.
void AppendShownByte(std::string& out, CodePage code_page, unsigned char byte);
// For messages: "'á' (0xE1)", or "0x81" when the byte is shown in hex.
std::string DescribeByte(CodePage code_page, unsigned char byte);

// For messages about a character rather than a byte: "'č' (U+010D)", or "U+0085" for one a
// terminal would not show between quotes.
std::string DescribeCharacter(char32_t character);
// "'č' (U+010D) is not in code page 1252".
std::string NotInCodePage(CodePage code_page, char32_t character);

}  // namespace deadkeys
