#include "layout/layout_writer.h"

#include <string>
#include <utility>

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

ByteString ComposeLayout(ByteString image, int table_start, const ByteString& pairs,
                         const ByteString& results, int keyboard) {
  if (results.Length() > layout_format::kMaxEntries) RaiseError(kIllegalFunctionCall);
  // The kept bytes stay where they are and only the table after them is rewritten, so a
  // 32 KB image is not copied once for each part joined to it.
  ByteString prefix = std::move(image);
  prefix.Truncate(TablePositions{table_start}.KeptLength());
  WriteSizeField(prefix, SizeFieldValue(pairs, results, keyboard));
  std::string bytes = std::move(prefix).TakeBytes();
  bytes.reserve(bytes.size() + 2 + pairs.View().size() + results.View().size());
  bytes += static_cast<char>(results.Length());
  bytes += '\0';
  bytes.append(pairs.View());
  bytes.append(results.View());
  return ByteString(std::move(bytes));
}

bool WriteLayout(FileServices& files, int file_number, const ByteString& path,
                 const ByteString& new_image) {
  files.OpenFile(FileMode::kOutput, file_number, path);
  files.WriteBytes(file_number, new_image);
  return files.CloseFile(file_number);
}

}  // namespace deadkeys
