// Bytes in hexadecimal, as every report writes them (upper-case digits, two a byte), and hex
// digits read back.
#pragma once

#include <string>
#include <string_view>

namespace deadkeys {

// "E1", added to the end of out.
void AppendHexDigits(std::string& out, unsigned char byte);
// "0xE1".
std::string HexByte(unsigned char byte);
// "4D 5A": each byte's two digits, a blank between bytes.
std::string HexBytes(std::string_view bytes);
// The value of a hex digit in either case; -1 for any other character.
int HexDigitValue(char digit);

}  // namespace deadkeys
