// Where plain output goes (a transcript on a file or a pipe): bytes written whole, in order.
#pragma once

#include <string_view>

namespace deadkeys {

// What a program says on standard error, after its name and ": ", when its standard output
// cannot be written (a full disk, a closed pipe).
inline constexpr char kStandardOutputUnwritable[] = "cannot write to standard output";

class TextOutput {
 public:
  virtual ~TextOutput() = default;
  // All of the bytes; false when the output fails for good (a closed pipe, a full disk).
  virtual bool Write(std::string_view bytes) = 0;
};

}  // namespace deadkeys
