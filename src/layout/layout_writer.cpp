#include "layout/layout_writer.h"

#include "layout/layout_image.h"
#include "services/text/error.h"

namespace deadkeys {

namespace {
// The size field the layout keeps: the table's bytes plus a base that depends on the keyboard
// (405 + choice, which is the new length - 28 when the table starts where it is expected).
int SizeFieldValue(const ByteString& pairs, const ByteString& results, float keyboard_choice) {
  return results.Length() + pairs.Length() + 432 + static_cast<int>(keyboard_choice) - 27;
}
}  // namespace

ByteString ComposeLayout(const ByteString& image, int table_start, const ByteString& pairs,
                         const ByteString& results, float keyboard_choice) {
  if (results.Length() > kMaxEntries) RaiseError(kIllegalFunctionCall);
  ByteString prefix = image.Left(table_start - 3);
  int size_field = SizeFieldValue(pairs, results, keyboard_choice);
  // A prefix shorter than the field takes only the bytes that fit.
  prefix.Replace(layout_format::kSizeFieldPosition,
                 ByteString::FromCode(size_field % 256) + ByteString::FromCode(size_field / 256));
  return prefix + ByteString::FromCode(results.Length()) + ByteString::FromCode(0) + pairs + results;
}

void WriteLayout(FileServices& files, int file_number, const ByteString& path,
                 const ByteString& new_image) {
  files.OpenFile(FileMode::kOutput, file_number, path);
  files.WriteBytes(file_number, new_image);
  files.CloseFile(file_number);
}

}  // namespace deadkeys
