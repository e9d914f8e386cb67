#include "table/utf8_look.h"

namespace deadkeys {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed sequence at text[i], 0 when none starts there. Overlong forms,
// surrogates and values past U+10FFFF are not UTF-8.
int SequenceLength(std::string_view text, std::size_t i, char32_t* character) {
  unsigned char lead = static_cast<unsigned char>(text[i]);
  int length = 0;
  char32_t value = 0;
  char32_t lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
    lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    lowest = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (int k = 1; k < length; ++k) {
    unsigned char byte = static_cast<unsigned char>(text[i + k]);
    if (!IsContinuation(byte)) return 0;
    value = (value << 6) | (byte & 0x3F);
  }
  if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *character = value;
  return length;
}

}  // namespace

std::optional<Utf8Sequence> LooksLikeUtf8(std::string_view text) {
  std::optional<Utf8Sequence> first;
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t character = 0;
    int length = SequenceLength(text, i, &character);
    if (length == 0) return std::nullopt;
    if (!first) first = Utf8Sequence{static_cast<int>(i) + 1, length, character};
    i += length;
  }
  return first;
}

}  // namespace deadkeys
