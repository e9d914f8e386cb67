/*
 * Converts between UTF-8 bytes and code points, one character at a time. Decoding looks up the
 * lead byte, gathers the continuation bytes and only then judges the finished value. A failed
 * sequence yields a length of 0, which the decoder turns into a replacement character.
 */
#include "services/text/utf8.h"

namespace deadkeys {

std::optional<Utf8Start> Utf8StartOf(unsigned char lead) {
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) return Utf8Start{1, static_cast<char32_t>(lead & 0x1F), 0x80};
  if (lead >= 0xE0 && lead <= 0xEF) return Utf8Start{2, static_cast<char32_t>(lead & 0x0F), 0x800};
  if (lead >= 0xF0 && lead <= 0xF4)
    return Utf8Start{3, static_cast<char32_t>(lead & 0x07), 0x10000};
  return std::nullopt;
}

bool IsUtf8Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

bool IsUtf8Character(char32_t value, char32_t lowest) {
  return value >= lowest && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
}

int Utf8SequenceAt(std::string_view text, std::size_t i, char32_t* character) {
  std::optional<Utf8Start> start = Utf8StartOf(static_cast<unsigned char>(text[i]));
  // The index of the last continuation byte must lie inside the text, so a sequence cut off by the
  // end counts as malformed.
  if (!start || i + start->continuation_bytes >= text.size()) return 0;
  char32_t value = start->bits;
  for (int k = 1; k <= start->continuation_bytes; ++k) {
    auto byte = static_cast<unsigned char>(text[i + k]);
    if (!IsUtf8Continuation(byte)) return 0;
    // E2 82 AC starts with bits 2, becomes 0x82 after the second byte and 0x20AC after the third.
    value = (value << 6) | (byte & 0x3F);
  }
  if (!IsUtf8Character(value, start->lowest)) return 0;
  *character = value;
  return start->continuation_bytes + 1;
}

char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
  auto lead = static_cast<unsigned char>(text[i]);
  char32_t character = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  int length = Utf8SequenceAt(text, i, &character);
  // Only the lead is skipped, so the bytes after it are tried afresh: E2 82 41 gives U+FFFD twice,
  // then 'A'.
  if (length == 0) {
    ++i;
    return 0xFFFD;
  }
  i += length;
  return character;
}

void AppendUtf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

}  // namespace deadkeys
