/*
 * Names a key by the character its byte has in the code page, not by the byte itself, so an accent
 * has one name wherever a code page puts it.
 */
#include "kbdtable/key_names.h"

namespace deadkeys {

std::string BaseKeyShown(CodePage code_page, unsigned char base) {
  return base == ' ' ? std::string(kSpaceKeyName) : ShowByte(code_page, base);
}

std::optional<std::string> AccentName(CodePage code_page, unsigned char dead_key) {
  // A byte without a character becomes 0, which matches no accent and so gives no name.
  switch (CodePageCharacter(code_page, dead_key).value_or(0)) {
    case U'\u00B4':
      return "acute";
    case U'`':
      return "grave";
    case U'^':
    case U'\u02C6':
      return "circumflex";
    case U'\u00A8':
      return "diaeresis";
    case U'~':
    case U'\u02DC':
      return "tilde";
    default:
      return std::nullopt;
  }
}

}  // namespace deadkeys
