/*
 * Translates between bytes and Unicode characters in three code pages and words the results for
 * users. CodePageCharacter is the single lookup: the reverse search and the visibility test both
 * go through it, and the functions that show a byte build on the visibility test. Names and
 * numbers come from one table, kNamings. A byte without a character is a zero in the lookup tables
 * and an empty optional to callers.
 */
#include "services/text/code_pages.h"

#include <array>
#include <cstdio>

#include "services/text/cp437.h"
#include "services/text/hex.h"
#include "services/text/utf8.h"

namespace deadkeys {

namespace {

// Zero can mark a gap because the tables cover only bytes from 0x80 up, and none of those stands
// for U+0000. Byte 0 itself is returned before the marker is tested.
constexpr char32_t kUndefined = 0;

// Windows-1252 differs from Latin-1 only in 0x80-0x9F.
constexpr std::array<char32_t, 32> kWindows1252Middle = {
    0x20AC,     kUndefined, 0x201A, 0x0192, 0x201E, 0x2026,     0x2020, 0x2021,  // 0x80
    0x02C6,     0x2030,     0x0160, 0x2039, 0x0152, kUndefined, 0x017D, kUndefined,
    kUndefined, 0x2018,     0x2019, 0x201C, 0x201D, 0x2022,     0x2013, 0x2014,  // 0x90
    0x02DC,     0x2122,     0x0161, 0x203A, 0x0153, kUndefined, 0x017E, 0x0178};

// Indexed by byte - 0x80, so byte 0x87 reads entry 7, U+00E7. Every entry is defined.
constexpr std::array<char32_t, 128> kDos850High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // 0xB0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // 0xD0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // 0xE0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // 0xF0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};

// Bytes 0x80-0x9F are not counted as controls, since these code pages put printable characters
// there.
bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// Characters that leave no mark on a terminal; a grid of them could not be read.
bool PrintsAsNothing(char32_t character) {
  // Tested on the character, not the byte, because the place differs: the no-break space is 0xA0
  // in Windows-1252 but 0xFF in both DOS pages.
  return character == 0x20 || character == 0xA0 || character == 0xAD;
}

// Characters a terminal would not show between quotes: C1 controls and invisible formatting.
bool ShowsNothing(char32_t character) {
  // After the C1 range come zero-width characters and direction marks, line separators and
  // direction overrides, invisible joiners and operators, and the byte order mark. Some of these
  // would reorder or break the message around them.
  return (character >= 0x7F && character <= 0x9F) || (character >= 0x200B && character <= 0x200F) ||
         (character >= 0x2028 && character <= 0x202E) ||
         (character >= 0x2060 && character <= 0x2064) || character == 0xFEFF;
}

struct CodePageNaming {
  CodePage code_page;
  const char* number;
  const char* name;
};
// The order matters: CodePageNumbers lists the rows as they stand, with the default first, and
// NamingOf falls back on the first row. A new code page needs a row here and a case in
// CodePageCharacter.
constexpr CodePageNaming kNamings[] = {
    {CodePage::kWindows1252, "1252", "Windows-1252"},
    {CodePage::kDos850, "850", "DOS 850"},
    {CodePage::kDos437, "437", "DOS 437"},
};

const CodePageNaming& NamingOf(CodePage code_page) {
  for (const CodePageNaming& naming : kNamings) {
    if (naming.code_page == code_page) return naming;
  }
  // Reached only by an enum value without a row; the reference returned still points to a real
  // entry.
  return kNamings[0];
}
}  // namespace

// The whole text must match, so "0850" or "cp850" gives none.
std::optional<CodePage> ParseCodePage(std::string_view number) {
  for (const CodePageNaming& naming : kNamings) {
    if (number == naming.number) return naming.code_page;
  }
  return std::nullopt;
}

std::string CodePageName(CodePage code_page) { return NamingOf(code_page).name; }

std::string CodePageNumber(CodePage code_page) { return NamingOf(code_page).number; }

std::vector<std::string> CodePageNumbers() {
  std::vector<std::string> numbers;
  for (const CodePageNaming& naming : kNamings) numbers.emplace_back(naming.number);
  return numbers;
}

// In Windows-1252, 0x80 reads the table and gives U+20AC, 0x81 is a gap and gives none, and 0xE1
// is its own code point.
std::optional<char32_t> CodePageCharacter(CodePage code_page, unsigned char byte) {
  // The control bytes are the same in all three; 437's pictures of them are a display matter.
  if (byte < 0x80) return byte;
  char32_t character = kUndefined;
  switch (code_page) {
    case CodePage::kWindows1252:
      character = byte < 0xA0 ? kWindows1252Middle[byte - 0x80] : byte;
      break;
    case CodePage::kDos850:
      character = kDos850High[byte - 0x80];
      break;
    case CodePage::kDos437:
      character = Cp437Glyph(byte);
      break;
  }
  if (character == kUndefined) return std::nullopt;
  return character;
}

// In code page 850, U+00DF is found at 0xE1. Characters below 0x80 stand for themselves, so the
// pictures 437 shows for control bytes, such as U+263A, have no byte here.
std::optional<unsigned char> CodePageByte(CodePage code_page, char32_t character) {
  if (character < 0x80) return static_cast<unsigned char>(character);
  // The upper half is small enough to search; a second table could drift from the first.
  for (int byte = 0x80; byte < 0x100; ++byte) {
    // An empty optional never equals a character, so undefined bytes are passed over, even when
    // looking for any value.
    if (CodePageCharacter(code_page, static_cast<unsigned char>(byte)) == character) {
      return static_cast<unsigned char>(byte);
    }
  }
  return std::nullopt;
}

std::optional<char32_t> VisibleCharacter(CodePage code_page, unsigned char byte) {
  // This test has to be made on the byte, because CodePageCharacter returns control bytes as
  // characters like any other.
  if (IsControl(byte)) return std::nullopt;
  std::optional<char32_t> character = CodePageCharacter(code_page, byte);
  if (!character || PrintsAsNothing(*character)) return std::nullopt;
  return character;
}

// Appends to out without clearing it. The blank counts as not visible, so byte 0x20 appears as
// <20>.
void AppendShownByte(std::string& out, CodePage code_page, unsigned char byte) {
  if (std::optional<char32_t> character = VisibleCharacter(code_page, byte)) {
    AppendUtf8(out, *character);
    return;
  }
  out += '<';
  AppendHexDigits(out, byte);
  out += '>';
}

std::string ShowByte(CodePage code_page, unsigned char byte) {
  std::string shown;
  AppendShownByte(shown, code_page, byte);
  return shown;
}

// The hex value is given in both forms, so the byte stays identifiable even when the terminal's
// font lacks the character.
std::string DescribeByte(CodePage code_page, unsigned char byte) {
  std::optional<char32_t> character = VisibleCharacter(code_page, byte);
  if (!character) return HexByte(byte);
  std::string described = "'";
  AppendUtf8(described, *character);
  return described + "' (" + HexByte(byte) + ")";
}

std::string DescribeCharacter(char32_t character) {
  // Room for "U+", the eight hex digits of a 32-bit value and the terminating zero.
  char code_point[16];
  // Pads to at least four digits and grows when needed: U+00E1, but U+1F600.
  std::snprintf(code_point, sizeof code_point, "U+%04X", static_cast<unsigned>(character));
  if (ShowsNothing(character)) return code_point;
  std::string described = "'";
  AppendUtf8(described, character);
  return described + "' (" + code_point + ")";
}

// Only words the message; the caller has already found that CodePageByte gives none.
std::string NotInCodePage(CodePage code_page, char32_t character) {
  return DescribeCharacter(character) + " is not in code page " + CodePageNumber(code_page);
}

}  // namespace deadkeys
