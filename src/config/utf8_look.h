// Whether bytes that should be 8-bit code page text were saved as UTF-8 instead, or are a UTF-8
// draft of them.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace deadkeys {

struct Utf8Sequence {
  int position = 0;  // 1-based
  int length = 0;
  char32_t character = 0;
};

// The first multi-byte sequence of text when every byte of 0x80 or more belongs to a well-formed
// UTF-8 sequence (so the text reads as UTF-8 and is not plain ASCII); else the first two-byte
// sequence of a Latin-1 letter or sign (C2 or C3 and a continuation byte), which is what one
// accented letter typed in a UTF-8 editor leaves in a Windows-1252 file; none otherwise.
std::optional<Utf8Sequence> LooksLikeUtf8(std::string_view text);

// The escape by which a UTF-8 draft writes a byte: "\xHH" (two hex digits, either case). The
// byte an escape at text[i] stands for; none when no such escape starts there.
std::optional<unsigned char> ByteEscapeAt(std::string_view text, std::size_t i);

// What makes a text read as a UTF-8 draft of a configuration rather than as its bytes.
struct DraftMarks {
  bool letters = false;     // UTF-8 sequences
  bool escapes = false;     // bytes written as \xHH
  bool line_feeds = false;  // line feeds that follow no carriage return: LF line ends
};

// The marks a text has when it reads as a UTF-8 draft: every byte of 0x80 or more in a
// well-formed UTF-8 sequence, and at least one mark; none otherwise.
std::optional<DraftMarks> LooksLikeUtf8Draft(std::string_view text);

}  // namespace deadkeys
