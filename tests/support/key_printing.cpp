#include "support/key_printing.h"

namespace deadkeys {

void PrintTo(const Key& key, std::ostream* out) {
  static const char* const kNames[] = {"byte",      "Enter",        "erase last",
                                       "erase all", "end of input", "read failed"};
  *out << kNames[key.kind];
  if (key.kind == Key::kByte) *out << " " << int(key.byte);
}

}  // namespace deadkeys
