/*
 * Loads a layout file and locates its table by the last zero byte before the unsearched tail.
 * DeadKeyBytes then needs the start that FindTableStart returned.
 */
#include "layout/layout_image.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace deadkeys {

using namespace layout_format;

LayoutFile LoadLayout(FileServices& files, int file_number) {
  std::int64_t length = files.FileLength(file_number);
  if (length > kMaxFileLength) return {length, ByteString()};
  ByteString image = files.ReadBytes(static_cast<int>(length), file_number);
  files.CloseFile(file_number);
  return {length, std::move(image)};
}

bool HasSignature(const ByteString& image) { return image.View().starts_with(kSignature); }

int FindTableStart(const ByteString& image) {
  std::string_view searched = image.View().substr(0, std::max(0, image.Length() - kUnsearchedTail));
  std::size_t marker = searched.rfind('\0');
  // From index to 1-based position is one step, from marker to first pair another: index 433 gives
  // 435.
  return marker == std::string_view::npos ? 1 : static_cast<int>(marker) + 2;
}

ByteString DeadKeyBytes(const ByteString& image, int table_start) {
  return image.Mid(TablePositions{table_start}.DeadKeys(), kDeadKeyCount);
}

}  // namespace deadkeys
