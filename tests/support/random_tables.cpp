/*
 * Builds a random layout as two strings in step, dead key and base in one and the result in the
 * other, and hands them to LayoutFile.
 */
#include "support/random_tables.h"

#include "support/layout_images.h"

namespace deadkeys::testing {

std::string RandomWrittenLayout(std::mt19937& random) {
  std::uniform_int_distribution<int> group_size(0, 12), any_byte(1, 255), rare(0, 20),
      letter(0, 25), high(0xA0, 0xFF);
  auto some_byte = [&](int usual) { return rare(random) == 0 ? any_byte(random) : usual; };
  std::string pairs, results;
  for (char dead_key : kUsualDeadKeys) {
    int bases = group_size(random);
    for (int i = 0; i <= bases; ++i) {
      int base = i == bases ? ' ' : some_byte('a' + letter(random));
      // A random byte may come out as a space, which must stay the mark of the group's last entry.
      if (base == ' ' && i != bases) base = 'b';
      pairs += dead_key;
      pairs += static_cast<char>(base);
      results += static_cast<char>(some_byte(high(random)));
    }
  }
  return LayoutFile(pairs, results, kUsualDeadKeys,
                    std::uniform_int_distribution<int>(0, 1)(random) ? 436 : 435);
}

}  // namespace deadkeys::testing
