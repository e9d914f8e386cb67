#include "layout/layout_format.h"

namespace deadkeys {

namespace {
constexpr int kByteValues = 256;
}  // namespace

std::optional<int> ReadSizeField(const ByteString& image) {
  int position = layout_format::kSizeFieldPosition;
  if (image.Length() < position + 1) return std::nullopt;
  return image.At(position) + kByteValues * image.At(position + 1);
}

void WriteSizeField(ByteString& image, int value) {
  // A prefix shorter than the field takes only the bytes that fit.
  image.Replace(layout_format::kSizeFieldPosition, ByteString::FromCode(value % kByteValues) +
                                                       ByteString::FromCode(value / kByteValues));
}

}  // namespace deadkeys
