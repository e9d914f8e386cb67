// The line rules of the program's text files, over bytes: a line ends at a carriage return
// that does not directly follow a line feed of the same line, the line feeds after that
// return are skipped with it, and 0x1A ends the file (nothing after it is read).
#pragma once

#include <cstddef>
#include <string_view>

namespace deadkeys {

inline constexpr std::size_t kLongestTextLine = 255;  // the reader keeps at most this many bytes

struct TextLine {
  enum End {
    kReturn,         // a carriage return ended it (taken, with the line feeds after it)
    kCut,            // it reached the longest length; the next line goes on with the next byte
    kEndOfFileMark,  // a 0x1A ended it and the file
    kEndOfBytes,     // the bytes ran out: the end of the file when they were the last
  };
  std::size_t length = 0;    // the line's bytes, from the start of the text given
  std::size_t consumed = 0;  // the bytes to step over: the line and what ended it
  End end = kEndOfBytes;
};

// The line at the start of text, cut after longest bytes. When text may go on (more_follows),
// a line that ends with the bytes, or a return whose line feeds run to their end, is
// reported as kEndOfBytes: the caller adds bytes and asks again.
TextLine NextTextLine(std::string_view text, std::size_t longest, bool more_follows);

// Where the line feeds that stand at from end (from itself when there are none): after a
// carriage return that ended a line, the next line starts there.
std::size_t PastLineFeeds(std::string_view text, std::size_t from);

}  // namespace deadkeys
