// ASCII letters without the C library's locale: DOS names and the replies ignore the case of
// a-z and of nothing else.
#pragma once

namespace deadkeys {

inline char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace deadkeys
