// Code page 437, the display's character set: the glyph each byte shows, and the way back from
// the Unicode characters a modern host deals in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "services/text/byte_string.h"

namespace deadkeys {

// The Unicode code point of the glyph that byte shows (0 shows as a blank).
char32_t Cp437Glyph(unsigned char byte);
// The byte whose glyph is this code point, if there is one.
std::optional<unsigned char> Cp437Byte(char32_t code_point);
// The screen bytes as UTF-8 text, glyph by glyph.
std::string Cp437ToUtf8(std::string_view bytes);
// A program text written in UTF-8 as the code page 437 bytes it stands for; every character of
// the program's own texts has one.
ByteString Cp437(std::string_view utf8);

}  // namespace deadkeys
