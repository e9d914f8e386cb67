/*
 * Reads a number or a text from the start of a reply. Both readers first skip leading blanks, and
 * the number reader then takes the based form after an ampersand and the decimal form otherwise.
 * What follows a complete number is ignored, so "12abc" reads as 12. A reply without a usable
 * number gives 0 instead of an error, whereas narrowing to a float can raise one.
 */
#include "services/text/reply_readers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "services/text/ascii.h"
#include "services/text/error.h"
#include "services/text/hex.h"

namespace deadkeys {

namespace {

constexpr int kMaxDigits = 18;
constexpr int kMaxDecimalExponent = 306;

bool IsLeadingSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t SkipLeadingSpace(std::string_view reply) {
  std::size_t i = 0;
  while (i < reply.size() && IsLeadingSpace(reply[i])) ++i;
  return i;
}

// A digit of any base up to 16; a value no base takes for anything else.
int DigitValue(char c) {
  int value = HexDigitValue(c);
  return value < 0 ? 99 : value;
}

// The digits after "&": H for hexadecimal, O or Q for octal, B for binary, anything else
// starts octal digits at once. A 16-bit value, read as signed.
double ReadAmpersandNumber(std::string_view text) {
  std::size_t i = 0;
  int base = 8;
  if (i < text.size()) {
    switch (UpperAscii(text[i])) {
      case 'H':
        base = 16;
        ++i;
        break;
      case 'O':
      case 'Q':
        base = 8;
        ++i;
        break;
      case 'B':
        base = 2;
        ++i;
        break;
      default:
        break;
    }
  }
  std::uint32_t value = 0;
  int digits = 0;
  for (; i < text.size() && DigitValue(text[i]) < base; ++i, ++digits) {
    value = value * base + DigitValue(text[i]);
    // The value was at most 0xFFFF before this digit, so the 32-bit sum cannot wrap ahead of the
    // test.
    if (value > 0xFFFF) return 0;
  }
  if (digits == 0) return 0;
  // "&HFFFF" collects 65535 and comes out as -1; "&H7FFF" stays 32767.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

double ReadDecimalNumber(std::string_view text) {
  std::size_t i = 0;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') number += '-';  // from_chars takes no plus sign
    ++i;
  }
  int integer_digits = 0;
  int leading_zeros = 0;
  bool significant = false;
  std::string digits;
  auto take_digits = [&](int* count) {
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      digits += text[i];
      if (count) ++*count;
      if (!significant && text[i] == '0') ++leading_zeros;
      if (text[i] != '0') significant = true;
    }
  };
  take_digits(&integer_digits);
  if (i < text.size() && text[i] == '.') {
    ++i;
    take_digits(nullptr);
  }
  // Leading zeros use up the digit limit too, and a lone sign or point ends here as 0.
  if (digits.empty() || digits.size() > static_cast<std::size_t>(kMaxDigits)) return 0;

  long exponent = 0;
  if (i < text.size() && (UpperAscii(text[i]) == 'E' || UpperAscii(text[i]) == 'D')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int exponent_digits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++exponent_digits) {
      // Stops growing at six digits, so that a long exponent cannot overflow; by then it is far
      // outside the accepted range.
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (exponent_digits == 0) return 0;
    if (negative) exponent = -exponent;
  }
  if (!significant) return 0;
  // The power of ten of the first nonzero digit: "0.05" has one integer digit and two leading
  // zeros, so 0 + 1 - 1 - 2 gives -2.
  long decimal_exponent = exponent + integer_digits - 1 - leading_zeros;
  if (decimal_exponent < -kMaxDecimalExponent || decimal_exponent > kMaxDecimalExponent) return 0;

  // Digits as one whole number, the exponent moved by the fraction's length.
  number +=
      digits + "e" + std::to_string(exponent - static_cast<long>(digits.size() - integer_digits));
  double value = 0;
  // For "12.5E3" the text is "125e2". The range test above keeps the result within a double, so
  // the error code is not looked at.
  std::from_chars(number.data(), number.data() + number.size(), value);
  return value;
}

}  // namespace

double ReadNumberReply(std::string_view reply) {
  std::string_view text = reply.substr(SkipLeadingSpace(reply));
  if (!text.empty() && text.front() == '&') return ReadAmpersandNumber(text.substr(1));
  return ReadDecimalNumber(text);
}

ByteString ReadTextReply(std::string_view reply) {
  std::string_view text = reply.substr(SkipLeadingSpace(reply));
  if (!text.empty() && text.front() == '"') {
    text.remove_prefix(1);
    // Without a closing quote find gives npos, and substr then takes the rest.
    return ByteString(text.substr(0, text.find('"')));
  }
  return ByteString(text.substr(0, text.find(',')));
}

float ToSinglePrecision(double value) {
  // Halfway between the largest float and 2^128: from here on, rounding gives no float.
  constexpr double kOverflowAt = 0x1.ffffffp127;
  // Tested while the value is still a double, because the cast itself reports no overflow.
  if (std::fabs(value) >= kOverflowAt) RaiseError(kOverflow);
  return static_cast<float>(value);
}

}  // namespace deadkeys
