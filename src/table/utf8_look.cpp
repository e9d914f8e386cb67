/*
 * Walks the text as UTF-8 and gives the first multi-byte sequence, its position counted from one;
 * one malformed sequence anywhere, or plain ASCII throughout, gives no result.
 */
#include "table/utf8_look.h"

#include "services/text/utf8.h"

namespace deadkeys {

std::optional<Utf8Sequence> LooksLikeUtf8(std::string_view text) {
  std::optional<Utf8Sequence> first;
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t character = 0;
    int length = Utf8SequenceAt(text, i, &character);
    if (length == 0) return std::nullopt;
    if (!first) first = Utf8Sequence{static_cast<int>(i) + 1, length, character};
    i += length;
  }
  return first;
}

}  // namespace deadkeys
