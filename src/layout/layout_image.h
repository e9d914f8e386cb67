// The layout file as the program knows it: its signature, where its composition table starts
// and what stands before it.
#pragma once

#include <cstdint>

#include "layout/layout_format.h"
#include "services/files/files.h"
#include "services/text/byte_string.h"

namespace deadkeys {

// The layout file as read: its size, and its bytes when the program reads a file that long.
struct LayoutFile {
  std::int64_t size = 0;
  ByteString image;  // empty when the file is too large
};

// Reads the whole file opened as file_number and closes it. A file of more than 32767 bytes is
// neither read nor closed: the refusal that follows ends the run, whose end closes it.
LayoutFile LoadLayout(FileServices& files, int file_number);
bool HasSignature(const ByteString& image);
// 1 + the position of the last zero byte among positions 1 .. length - 10; 1 when there is none.
int FindTableStart(const ByteString& image);
// The five dead-key bytes, in group order.
ByteString DeadKeyBytes(const ByteString& image, int table_start);

}  // namespace deadkeys
