// ByteString: the 8-bit strings of the program (screen texts, file images, lines), 0 to 32767
// bytes long, addressed by 1-based positions. Out-of-range arguments raise error 5, a result
// longer than 32767 bytes raises 15.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace deadkeys {

class ByteString {
 public:
  static constexpr int kMaxLength = 32767;

  ByteString() = default;
  // Raises 15 when the bytes do not fit.
  explicit ByteString(std::string_view bytes);
  // Takes the bytes over without copying them (a file image is 32 KB).
  explicit ByteString(std::string&& bytes);
  explicit ByteString(const char* bytes) : ByteString(std::string_view(bytes)) {}
  // The one-byte string of a code; raises 5 outside 0..255.
  static ByteString FromCode(int code);

  int Length() const { return static_cast<int>(bytes_.size()); }
  bool Empty() const { return bytes_.empty(); }
  // The byte at a 1-based position; raises 5 outside 1..Length().
  std::uint8_t At(int position) const;

  ByteString operator+(const ByteString& tail) const;
  ByteString& operator+=(const ByteString& tail);
  // The first n bytes (the whole string when n is beyond its length); raises 5 for n < 0.
  ByteString Left(int n) const;
  // Left in place: keeps the first n bytes; raises 5 for n < 0.
  void Truncate(int n);
  // n bytes from position p, fewer where the string ends, empty past the end;
  // raises 5 for p < 1 or n < 0.
  ByteString Mid(int position, int n) const;
  // The position of the first occurrence of pattern starting at or after position p and lying
  // wholly inside the string, 0 when there is none; raises 5 for p < 1.
  int Find(const ByteString& pattern, int position = 1) const;
  // Overwrites bytes from position p with those of replacement, never changing the length:
  // bytes that would fall past the end are dropped. Raises 5 for p < 1.
  void Replace(int position, const ByteString& replacement);

  std::string_view View() const { return bytes_; }
  // Gives the bytes away, for a caller that builds on them in place; the string is left empty.
  std::string TakeBytes() && { return std::move(bytes_); }
  bool operator==(const ByteString& other) const = default;

 private:
  std::string bytes_;
};

}  // namespace deadkeys
