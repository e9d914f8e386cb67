// Where things stand in a layout file: "DS", a header with the size field at position 13, the
// five dead keys, the entry count, a zero marker, the pairs (dead key, base) and the results.
// Positions are 1-based, as the program addresses bytes.
#pragma once

#include <optional>
#include <string_view>

#include "config/config_format.h"
#include "services/text/byte_string.h"

namespace deadkeys {

namespace layout_format {
inline constexpr std::string_view kSignature = "DS";  // the file's first two bytes
constexpr int kMaxFileLength = ByteString::kMaxLength;
constexpr int kSizeFieldPosition = 13;  // two bytes, low byte first
constexpr int kDeadKeyCount = config_format::kGroups;
constexpr int kUnsearchedTail = 10;  // the marker is never looked for in the last ten bytes
constexpr int kLowestTableStart = 11;
constexpr int kMaxEntries = 255;  // the count is one byte
}  // namespace layout_format

// The parts of a table that starts (its first pair) at `start`.
struct TablePositions {
  int start;

  constexpr int DeadKeys() const { return start - 7; }  // five bytes, group order
  constexpr int Count() const { return start - 2; }
  constexpr int Marker() const { return start - 1; }
  constexpr int Pairs() const { return start; }
  constexpr int Results(int pair_count) const { return start + 2 * pair_count; }
  // The bytes before the count, kept as they are by a rewrite (but for the size field).
  constexpr int KeptLength() const { return start - 3; }
};

// The size field's value; none when the file is too short to hold it.
std::optional<int> ReadSizeField(const ByteString& image);
// The size field set to value, as far as the image holds its bytes.
void WriteSizeField(ByteString& image, int value);

}  // namespace deadkeys
