// Writes the layout file back: the bytes before the entry count as they were (with the new
// size field), then the new table: entry count, zero marker, pairs, results.
#pragma once

#include "services/files/files.h"
#include "services/text/byte_string.h"

namespace deadkeys {

// The new file's bytes, built on the old image in place (move it in where it is not needed
// after); raises 5 for more than 255 results, 15 when the file would pass 32767 bytes.
// keyboard is the choice of the known layout (1 Spanish, 2 Portuguese).
ByteString ComposeLayout(ByteString image, int table_start, const ByteString& pairs,
                         const ByteString& results, int keyboard);

// The length ComposeLayout gives for a table of these sizes.
int ComposedLength(int table_start, int pair_bytes, int results);

// Replaces the file at path with the composed bytes through file_number, opened for output:
// the old file stays whole until the new one is complete. False, with nothing written, when
// the file read at path was replaced or changed meanwhile.
[[nodiscard]] bool WriteLayout(FileServices& files, int file_number, const ByteString& path,
                               const ByteString& new_image);

}  // namespace deadkeys
