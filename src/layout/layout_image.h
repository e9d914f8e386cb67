// The layout file as the program knows it: its signature, where its composition table starts
// and what stands before it.
#pragma once

#include "services/text/byte_string.h"
#include "services/files/files.h"

namespace deadkeys {

// The bytes of a layout file: "DS", a header with the size field at offset 12, the five dead
// keys, the entry count, a zero marker, the pairs and the results.
namespace layout_format {
constexpr int kMaxFileLength = ByteString::kMaxLength;
constexpr int kSizeFieldPosition = 13;   // 1-based; two bytes, low byte first
constexpr int kDeadKeyCount = 5;
constexpr int kDeadKeysBeforeStart = 7;  // the dead keys stand at TableStart - 7 .. TableStart - 3
constexpr int kUnsearchedTail = 10;      // the marker is never looked for in the last ten bytes
constexpr int kLowestTableStart = 11;
}  // namespace layout_format

// Reads the whole file opened as file_number and closes it; raises 6 for more than 32767 bytes.
ByteString LoadLayout(FileServices& files, int file_number);
bool HasSignature(const ByteString& image);
// 1 + the position of the last zero byte among positions 1 .. length - 10; 1 when there is none.
int FindTableStart(const ByteString& image);
// Raises 5 when the table would start too early for the dead keys and the size field.
void CheckWindow(int table_start);
// The five dead-key bytes, in group order.
ByteString DeadKeyBytes(const ByteString& image, int table_start);

}  // namespace deadkeys
