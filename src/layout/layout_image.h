// The layout file as the program knows it: its signature, where its composition table starts
// and what stands before it.
#pragma once

#include "layout/layout_format.h"
#include "services/files/files.h"
#include "services/text/byte_string.h"

namespace deadkeys {

// Reads the whole file opened as file_number and closes it; raises 6 for more than 32767 bytes.
ByteString LoadLayout(FileServices& files, int file_number);
bool HasSignature(const ByteString& image);
// 1 + the position of the last zero byte among positions 1 .. length - 10; 1 when there is none.
int FindTableStart(const ByteString& image);
// The five dead-key bytes, in group order.
ByteString DeadKeyBytes(const ByteString& image, int table_start);

}  // namespace deadkeys
