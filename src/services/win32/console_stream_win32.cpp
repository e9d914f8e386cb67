/*
 * Puts a console behind std::cout and std::cerr by swapping their stream buffers. Characters
 * written to either stream gather in pending_ until a newline or kFlushAt bytes call sync(), which
 * turns the whole characters into UTF-16 for WriteConsoleW and keeps an unfinished sequence for
 * the next write.
 */
#include "services/win32/console_stream_win32.h"

#include <windows.h>

#include <iostream>
#include <optional>

#include "services/text/utf8.h"
#include "services/win32/wide_text_win32.h"

namespace deadkeys {

namespace {

constexpr std::size_t kFlushAt = 4096;

// Where the bytes can be cut without splitting a UTF-8 sequence: before an unfinished one
// at the end.
std::size_t WholeCharactersIn(const std::string& bytes) {
  // With E2 82 at the end, the first two bytes of a three-byte character, back reaches 2 at E2,
  // whose 2 continuation bytes are >= 2, so the cut falls before it. Once AC has followed, back is
  // 3 and everything is whole.
  std::size_t end = bytes.size();
  for (std::size_t back = 1; back <= 4 && back <= end; ++back) {
    auto byte = static_cast<unsigned char>(bytes[end - back]);
    if (IsUtf8Continuation(byte)) continue;
    std::optional<Utf8Start> start = Utf8StartOf(byte);
    if (start && static_cast<std::size_t>(start->continuation_bytes) >= back) return end - back;
    break;
  }
  return end;
}

}  // namespace

ConsoleStreamBuffer::int_type ConsoleStreamBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  pending_ += traits_type::to_char_type(c);
  if (pending_.size() >= kFlushAt || c == '\n') sync();
  return c;
}

std::streamsize ConsoleStreamBuffer::xsputn(const char* bytes, std::streamsize count) {
  pending_.append(bytes, static_cast<std::size_t>(count));
  if (pending_.size() >= kFlushAt || pending_.find('\n') != std::string::npos) sync();
  return count;
}

int ConsoleStreamBuffer::sync() {
  std::size_t whole = WholeCharactersIn(pending_);
  // Empty, or only the start of a character: nothing to show yet, which is no failure.
  if (whole == 0) return 0;
  std::wstring wide = WideFromUtf8(std::string_view(pending_).substr(0, whole));
  pending_.erase(0, whole);
  DWORD written = 0;
  return WriteConsoleW(static_cast<HANDLE>(console_), wide.data(), static_cast<DWORD>(wide.size()),
                       &written, nullptr)
             ? 0
             : -1;
}

void ShowStreamsOnConsoles() {
  static ConsoleStreamBuffer* out = nullptr;
  static ConsoleStreamBuffer* err = nullptr;
  DWORD mode = 0;
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  // GetConsoleMode fails for a file or pipe, so a redirected stream keeps its own buffer and its
  // bytes stay UTF-8.
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  // Left in place to the end of the process: the streams may write until then.
  if (out == nullptr && GetConsoleMode(output, &mode))
    std::cout.rdbuf(out = new ConsoleStreamBuffer(output));
  if (err == nullptr && GetConsoleMode(error, &mode))
    std::cerr.rdbuf(err = new ConsoleStreamBuffer(error));
}

}  // namespace deadkeys
