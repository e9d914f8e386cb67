// Whether bytes that should be 8-bit code page text were saved as UTF-8 instead.
#pragma once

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

}  // namespace deadkeys
