// How a keyboard reply is read as a number or as a text, as the console's prompts read them.
#pragma once

#include <string_view>

#include "services/text/byte_string.h"

namespace deadkeys {

// A decimal number with optional sign, fraction and E/D exponent, or an ampersand number in
// base 16, 8 or 2 taken as a signed 16-bit value; 0 for anything that reads as no number.
double ReadNumberReply(std::string_view reply);
// A quoted text up to the closing quote, or the bytes up to the first comma.
ByteString ReadTextReply(std::string_view reply);
// The value kept as a 32-bit float, rounded to nearest; raises 6 beyond the float range.
float ToSinglePrecision(double value);

}  // namespace deadkeys
