// The two layouts the program is made for, told apart by where their tables start; a table
// elsewhere belongs to neither, and the program asks before rewriting it.
#pragma once

#include <optional>
#include <string>

namespace deadkeys {

inline constexpr int kSpanishTableStart = 435;
inline constexpr int kPortugueseTableStart = 436;

// The keyboard choice (1 Spanish, 2 Portuguese) whose layout has its table there.
inline std::optional<float> KeyboardForTableStart(int table_start) {
  if (table_start == kSpanishTableStart) return 1.0f;
  if (table_start == kPortugueseTableStart) return 2.0f;
  return std::nullopt;
}

inline int ExpectedTableStart(float keyboard_choice) {
  return keyboard_choice == 1.0f ? kSpanishTableStart : kPortugueseTableStart;
}

inline std::string KeyboardName(float keyboard_choice) {
  return keyboard_choice == 1.0f ? "Spanish" : "Portuguese";
}

}  // namespace deadkeys
