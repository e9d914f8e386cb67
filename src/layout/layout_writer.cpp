#include "layout/layout_writer.h"

#include "layout/layout_format.h"
#include "services/text/error.h"

namespace deadkeys {

namespace {
// The size field the layout keeps: the table's bytes plus a base that depends on the keyboard
// (405 + choice, which is the new length - 28 when the table starts where it is expected).
constexpr int kSizeFieldBase = 432 - 27;

int SizeFieldValue(const ByteString& pairs, const ByteString& results, int keyboard) {
  return results.Length() + pairs.Length() + kSizeFieldBase + keyboard;
}
}  // namespace

int ComposedLength(int table_start, int pair_bytes, int results) {
  // The kept bytes, the count, the marker, the pairs and the results.
  return TablePositions{table_start}.KeptLength() + 2 + pair_bytes + results;
}

ByteString ComposeLayout(const ByteString& image, int table_start, const ByteString& pairs,
                         const ByteString& results, int keyboard) {
  if (results.Length() > layout_format::kMaxEntries) RaiseError(kIllegalFunctionCall);
  ByteString prefix = image.Left(TablePositions{table_start}.KeptLength());
  WriteSizeField(prefix, SizeFieldValue(pairs, results, keyboard));
  return prefix + ByteString::FromCode(results.Length()) + ByteString::FromCode(0) + pairs + results;
}

void WriteLayout(FileServices& files, int file_number, const ByteString& path,
                 const ByteString& new_image) {
  files.OpenFile(FileMode::kOutput, file_number, path);
  files.WriteBytes(file_number, new_image);
  files.CloseFile(file_number);
}

}  // namespace deadkeys
