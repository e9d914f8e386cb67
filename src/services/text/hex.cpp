/*
 * Splits bytes into upper-case hex digits through one shared routine, which both string builders
 * call for each byte, and maps a single digit back to its value.
 */
#include "services/text/hex.h"

#include "services/text/ascii.h"

namespace deadkeys {

void AppendHexDigits(std::string& out, unsigned char byte) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  // The high half goes first: 0xE1 picks index 14, 'E', then index 1, '1'.
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0xF];
}

std::string HexByte(unsigned char byte) {
  std::string text = "0x";
  AppendHexDigits(text, byte);
  return text;
}

std::string HexBytes(std::string_view bytes) {
  std::string shown;
  for (char byte : bytes) {
    if (!shown.empty()) shown += ' ';
    AppendHexDigits(shown, static_cast<unsigned char>(byte));
  }
  return shown;
}

int HexDigitValue(char digit) {
  char upper = UpperAscii(digit);
  if (upper >= '0' && upper <= '9') return upper - '0';
  if (upper >= 'A' && upper <= 'F') return upper - 'A' + 10;
  return -1;
}

}  // namespace deadkeys
