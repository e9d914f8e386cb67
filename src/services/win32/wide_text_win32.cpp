/*
 * Converts text between UTF-16 and UTF-8 so that a lone surrogate survives the round trip, and
 * sets the standard streams to binary mode. Utf8FromWide writes a lone surrogate as three bytes,
 * and WideFromUtf8 picks those out before the strict decoder sees them. Utf8Arguments takes the
 * wide command line through Utf8FromWide.
 */
#include "services/win32/wide_text_win32.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// clang-format off (shellapi.h needs what windows.h defines, so it may not be sorted before it)
#include <shellapi.h>
// clang-format on

#include <cstdio>

#include "services/text/utf8.h"

namespace deadkeys {

namespace {

constexpr char32_t kHighSurrogateFirst = 0xD800;
constexpr char32_t kLowSurrogateFirst = 0xDC00;
constexpr char32_t kSurrogateEnd = 0xE000;

bool IsHighSurrogate(char32_t unit) {
  return unit >= kHighSurrogateFirst && unit < kLowSurrogateFirst;
}
bool IsLowSurrogate(char32_t unit) { return unit >= kLowSurrogateFirst && unit < kSurrogateEnd; }

void AppendWide(std::wstring& out, char32_t code_point) {
  if (code_point < 0x10000) {
    out += static_cast<wchar_t>(code_point);
    return;
  }
  // Above 0xFFFF the value less 0x10000 has 20 bits, ten for each half: 0x1F600 leaves 0xF600,
  // which gives 0xD83D and 0xDE00.
  code_point -= 0x10000;
  out += static_cast<wchar_t>(kHighSurrogateFirst + (code_point >> 10));
  out += static_cast<wchar_t>(kLowSurrogateFirst + (code_point & 0x3FF));
}

}  // namespace

std::wstring WideFromUtf8(std::string_view utf8) {
  std::wstring wide;
  wide.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    // The three-byte form of a lone surrogate, which the strict decoder refuses.
    if (lead == 0xED && i + 2 < utf8.size() &&
        IsUtf8Continuation(static_cast<unsigned char>(utf8[i + 1])) &&
        IsUtf8Continuation(static_cast<unsigned char>(utf8[i + 2])) &&
        (static_cast<unsigned char>(utf8[i + 1]) & 0x20) != 0) {
      // ED A0 80 gives 0xD000 | 0x800 | 0 = 0xD800. The 0x20 bit tested above sets the surrogates
      // apart from ED 80 80 to ED 9F BF, which are ordinary characters.
      wide += static_cast<wchar_t>(0xD000 | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F));
      i += 3;
      continue;
    }
    AppendWide(wide, DecodeUtf8(utf8, i));
  }
  return wide;
}

std::string Utf8FromWide(std::wstring_view wide) {
  std::string utf8;
  utf8.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t unit = static_cast<char16_t>(wide[i]);
    if (IsHighSurrogate(unit) && i + 1 < wide.size() &&
        IsLowSurrogate(static_cast<char16_t>(wide[i + 1]))) {
      char32_t low = static_cast<char16_t>(wide[++i]);
      AppendUtf8(utf8, 0x10000 + ((unit - kHighSurrogateFirst) << 10) + (low - kLowSurrogateFirst));
    } else {
      AppendUtf8(utf8, unit);  // a lone surrogate too, as the three bytes of its value
    }
  }
  return utf8;
}

std::vector<std::string> Utf8Arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
  // The strings lie in one block with the pointer array, so this single call frees them too; by
  // now they have been converted.
  LocalFree(wide);
  return arguments;
}

void SetBinaryStdio() {
  // In text mode the runtime would also take a 0x1A byte in the input as its end.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace deadkeys
