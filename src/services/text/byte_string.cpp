/*
 * Implements 1-based string operations over a std::string, subtracting one from positions where
 * the bytes are reached. Arguments are checked first, and the code after a check relies on
 * RaiseError not returning. Results are built through the checking constructors or operator+=,
 * which hold the length limit.
 */
#include "services/text/byte_string.h"

#include <algorithm>
#include <utility>

#include "services/text/error.h"

namespace deadkeys {

namespace {
void RequireFits(std::size_t length) {
  if (length > static_cast<std::size_t>(ByteString::kMaxLength)) RaiseError(kStringTooLong);
}
}  // namespace

ByteString::ByteString(std::string_view bytes) : bytes_(bytes) { RequireFits(bytes_.size()); }

// The length is taken from the member because the parameter has already been moved from.
ByteString::ByteString(std::string&& bytes) : bytes_(std::move(bytes)) {
  RequireFits(bytes_.size());
}

ByteString ByteString::FromCode(int code) {
  if (code < 0 || code > 255) RaiseError(kIllegalFunctionCall);
  return ByteString(std::string(1, static_cast<char>(code)));
}

std::uint8_t ByteString::At(int position) const {
  if (position < 1 || position > Length()) RaiseError(kIllegalFunctionCall);
  // The unsigned cast keeps codes 128 to 255 positive where char is signed.
  return static_cast<std::uint8_t>(bytes_[position - 1]);
}

ByteString ByteString::operator+(const ByteString& tail) const {
  ByteString joined = *this;
  joined += tail;
  return joined;
}

ByteString& ByteString::operator+=(const ByteString& tail) {
  // Checked before appending, so a failed += leaves the string unchanged.
  RequireFits(bytes_.size() + tail.bytes_.size());
  bytes_ += tail.bytes_;
  return *this;
}

ByteString ByteString::Left(int n) const {
  // Converted to size_t, a negative n would become huge and pass for the whole string.
  if (n < 0) RaiseError(kIllegalFunctionCall);
  return ByteString(std::string_view(bytes_).substr(0, static_cast<std::size_t>(n)));
}

void ByteString::Truncate(int n) {
  if (n < 0) RaiseError(kIllegalFunctionCall);
  // resize would pad a shorter string with zero bytes, so it is called only to shrink.
  if (static_cast<std::size_t>(n) < bytes_.size()) bytes_.resize(static_cast<std::size_t>(n));
}

ByteString ByteString::Mid(int position, int n) const {
  if (position < 1 || n < 0) RaiseError(kIllegalFunctionCall);
  // substr throws its own exception for a start beyond the end, so that case is answered here.
  if (position > Length()) return ByteString();
  return ByteString(std::string_view(bytes_).substr(position - 1, static_cast<std::size_t>(n)));
}

int ByteString::Find(const ByteString& pattern, int position) const {
  if (position < 1) RaiseError(kIllegalFunctionCall);
  // One past the end is still searched, because an empty pattern is found there: in a 3-byte
  // string at position 4 the answer is 4.
  if (position > Length() + 1) return 0;
  std::size_t found = bytes_.find(pattern.bytes_, position - 1);
  return found == std::string::npos ? 0 : static_cast<int>(found) + 1;
}

void ByteString::Replace(int position, const ByteString& replacement) {
  if (position < 1) RaiseError(kIllegalFunctionCall);
  if (position > Length()) return;
  // Replacing from position 4 of "abcde" with "XYZ" leaves room for 2 bytes and gives "abcXY".
  std::size_t room = bytes_.size() - (position - 1);
  bytes_.replace(position - 1, std::min(room, replacement.bytes_.size()),
                 replacement.bytes_.substr(0, room));
}

}  // namespace deadkeys
