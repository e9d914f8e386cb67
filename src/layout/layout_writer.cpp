#include "layout/layout_writer.h"

#include <algorithm>
#include <string>
#include <utility>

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

ByteString ComposeLayout(ByteString image, int table_start, const ByteString& pairs,
                         const ByteString& results, float keyboard_choice) {
  if (results.Length() > kMaxEntries) RaiseError(kIllegalFunctionCall);
  if (table_start - 3 < 0) RaiseError(kIllegalFunctionCall);
  int size_field = SizeFieldValue(pairs, results, keyboard_choice);
  // The bytes before the entry count stay where they are: only the table after them is
  // rewritten, so a 32 KB image is not copied once more.
  std::string bytes = std::move(image).TakeBytes();
  bytes.resize(std::min(bytes.size(), static_cast<std::size_t>(table_start - 3)));
  // A prefix shorter than the field takes only the bytes that fit.
  const std::size_t field_at = layout_format::kSizeFieldPosition - 1;
  const char field[] = {static_cast<char>(size_field % 256), static_cast<char>(size_field / 256)};
  for (std::size_t i = 0; i < 2 && field_at + i < bytes.size(); ++i) bytes[field_at + i] = field[i];
  bytes.reserve(bytes.size() + 2 + pairs.View().size() + results.View().size());
  bytes += static_cast<char>(results.Length());
  bytes += '\0';
  bytes.append(pairs.View());
  bytes.append(results.View());
  return ByteString(std::move(bytes));
}

void WriteLayout(FileServices& files, int file_number, const ByteString& path,
                 const ByteString& new_image) {
  files.OpenFile(FileMode::kOutput, file_number, path);
  files.WriteBytes(file_number, new_image);
  files.CloseFile(file_number);
}

}  // namespace deadkeys
