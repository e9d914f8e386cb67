#include "config/utf8_look.h"

#include "services/text/hex.h"
#include "services/text/utf8.h"

namespace deadkeys {

namespace {

// In Windows-1252, C2 and C3 are the capitals Â and Ã, and a continuation byte after them is a
// sign or a control: next to nothing a configuration means. Other leads do occur there, as the
// Ý´ (DD B4) that ends an acute group.
bool IsLatin1Sequence(const Utf8Sequence& sequence) {
  return sequence.length == 2 && sequence.character >= 0x80 && sequence.character <= 0xFF;
}

}  // namespace

std::optional<Utf8Sequence> LooksLikeUtf8(std::string_view text) {
  std::optional<Utf8Sequence> first;
  std::optional<Utf8Sequence> first_latin1;
  bool all_well_formed = true;
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t character = 0;
    int length = Utf8SequenceAt(text, i, &character);
    if (length == 0) {
      all_well_formed = false;
      ++i;
      continue;
    }
    Utf8Sequence sequence{static_cast<int>(i) + 1, length, character};
    if (!first) first = sequence;
    if (!first_latin1 && IsLatin1Sequence(sequence)) first_latin1 = sequence;
    i += length;
  }
  return all_well_formed ? first : first_latin1;
}

std::optional<unsigned char> ByteEscapeAt(std::string_view text, std::size_t i) {
  if (i + 4 > text.size() || text[i] != '\\' || text[i + 1] != 'x') return std::nullopt;
  int high = HexDigitValue(text[i + 2]), low = HexDigitValue(text[i + 3]);
  if (high < 0 || low < 0) return std::nullopt;
  return static_cast<unsigned char>(16 * high + low);
}

std::optional<DraftMarks> LooksLikeUtf8Draft(std::string_view text) {
  DraftMarks marks;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      char32_t character = 0;
      int length = Utf8SequenceAt(text, i, &character);
      if (length == 0) return std::nullopt;  // code page bytes, not UTF-8 text
      marks.letters = true;
      i += static_cast<std::size_t>(length);
      continue;
    }
    if (byte == '\n' && (i == 0 || text[i - 1] != '\r')) marks.line_feeds = true;
    if (ByteEscapeAt(text, i)) marks.escapes = true;
    ++i;
  }
  if (!marks.letters && !marks.escapes && !marks.line_feeds) return std::nullopt;
  return marks;
}

}  // namespace deadkeys
