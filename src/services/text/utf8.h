// UTF-8, as the host's terminals and text files speak it: what a lead byte starts, and the
// decoding and encoding of single characters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace deadkeys {

// What a lead byte starts: how many continuation bytes follow, the value bits the lead
// carries, and the lowest character that needs this many bytes (below it, the form is
// overlong).
struct Utf8Start {
  int continuation_bytes;
  char32_t bits;
  char32_t lowest;
};

// Nothing for ASCII, a continuation byte, or a byte that starts no sequence.
std::optional<Utf8Start> Utf8StartOf(unsigned char lead);
bool IsUtf8Continuation(unsigned char byte);
// Whether a decoded value is a character: not overlong, not a surrogate, not past U+10FFFF.
bool IsUtf8Character(char32_t value, char32_t lowest);
// The length of the well-formed multi-byte sequence at text[i] (0 when none starts there),
// and its character.
int Utf8SequenceAt(std::string_view text, std::size_t i, char32_t* character);
// Decodes the character at text[i] and moves i past it; ASCII stands for itself, and a byte
// that starts no well-formed sequence decodes as U+FFFD, moving i on by one.
char32_t DecodeUtf8(std::string_view text, std::size_t& i);
void AppendUtf8(std::string& out, char32_t code_point);

}  // namespace deadkeys
