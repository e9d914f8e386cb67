#include "services/text/cp437.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "services/text/utf8.h"

namespace deadkeys {

namespace {

// Glyphs of bytes 0x00-0x1F and 0x7F-0xFF; 0x20-0x7E are ASCII.
constexpr std::array<char32_t, 32> kLowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

constexpr std::array<char32_t, 129> kHighGlyphs = {
    0x2302,                                                          // 0x7F
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

constexpr char32_t GlyphOf(unsigned char byte) {
  if (byte < 0x20) return kLowGlyphs[byte];
  if (byte < 0x7F) return byte;
  return kHighGlyphs[byte - 0x7F];
}

}  // namespace

char32_t Cp437Glyph(unsigned char byte) { return GlyphOf(byte); }

namespace {

struct GlyphByte {
  char32_t glyph;
  unsigned char byte;
};

// Every byte outside printable ASCII by its glyph, sorted, so that the way back is a binary
// search rather than a walk over the code page for each character typed.
constexpr auto kBytesByGlyph = [] {
  // Byte 0 is left out: it shows the blank, which is byte 0x20's own.
  std::array<GlyphByte, 255 - (0x7F - 0x20)> table{};
  std::size_t next = 0;
  for (int byte = 1; byte < 256; ++byte) {
    if (byte >= 0x20 && byte < 0x7F) continue;
    table[next++] =
        GlyphByte{GlyphOf(static_cast<unsigned char>(byte)), static_cast<unsigned char>(byte)};
  }
  std::sort(table.begin(), table.end(),
            [](const GlyphByte& a, const GlyphByte& b) { return a.glyph < b.glyph; });
  return table;
}();

}  // namespace

std::optional<unsigned char> Cp437Byte(char32_t code_point) {
  if (code_point >= 0x20 && code_point < 0x7F) return static_cast<unsigned char>(code_point);
  auto found =
      std::lower_bound(kBytesByGlyph.begin(), kBytesByGlyph.end(), code_point,
                       [](const GlyphByte& entry, char32_t glyph) { return entry.glyph < glyph; });
  if (found == kBytesByGlyph.end() || found->glyph != code_point) return std::nullopt;
  return found->byte;
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) AppendUtf8(out, Cp437Glyph(byte));
  return out;
}

ByteString Cp437(std::string_view utf8) {
  // Never longer than the UTF-8, and mostly ASCII, which stands for itself.
  std::string bytes;
  bytes.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead >= 0x20 && lead < 0x7F) {
      bytes += utf8[i++];
      continue;
    }
    bytes += static_cast<char>(Cp437Byte(DecodeUtf8(utf8, i)).value_or('?'));
  }
  return ByteString(std::move(bytes));
}

}  // namespace deadkeys
