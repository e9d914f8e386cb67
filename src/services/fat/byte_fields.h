// Whole numbers stored in on-disk structures: little-endian in FAT and the partition table,
// big-endian in a VHD footer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace deadkeys {

// Goes from the last byte to the first, so bytes 00 02 give 0x0200, 512. The cast keeps a byte of
// 0x80 or more from being sign-extended over the bits above it. A width over 4 would push the
// highest bytes out of the value.
inline std::uint32_t ReadLittle(const char* bytes, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[i]);
  return value;
}
inline std::uint16_t Little16(const char* bytes) {
  return static_cast<std::uint16_t>(ReadLittle(bytes, 2));
}
inline std::uint32_t Little32(const char* bytes) { return ReadLittle(bytes, 4); }

// Stores the low bytes of the value, lowest first; what does not fit the width is dropped.
inline void WriteLittle(char* bytes, std::size_t width, std::uint32_t value) {
  for (std::size_t i = 0; i < width; ++i, value >>= 8) bytes[i] = static_cast<char>(value & 0xFF);
}

// The first byte is the highest, so each step moves the earlier ones up by eight bits.
inline std::uint64_t Big64(const char* bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
  return value;
}
inline std::uint32_t Big32(const char* bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
  return value;
}

}  // namespace deadkeys
