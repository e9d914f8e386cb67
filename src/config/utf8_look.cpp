#include "config/utf8_look.h"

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

}  // namespace deadkeys
