// Writes the layout file back: the bytes before the entry count as they were (with the new
// size field), then the new table: entry count, zero marker, pairs, results.
#pragma once

#include "services/text/byte_string.h"
#include "services/files/files.h"

namespace deadkeys {

constexpr int kMaxEntries = 255;

// The new file's bytes; raises 5 for more than 255 results, 15 when the file would pass
// 32767 bytes.
ByteString ComposeLayout(const ByteString& image, int table_start, const ByteString& pairs,
                         const ByteString& results, float keyboard_choice);

// Replaces the file at path with the composed bytes through file_number, opened for output:
// the old file stays whole until the new one is complete.
void WriteLayout(FileServices& files, int file_number, const ByteString& path,
                 const ByteString& new_image);

}  // namespace deadkeys
