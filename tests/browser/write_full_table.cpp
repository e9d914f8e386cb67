// Writes the generated layout with a full 255-entry table, for the browser test to draw.
#include <fstream>
#include <iostream>

#include "support/layout_images.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: write_full_table FILE.KBD\n";
    return 2;
  }
  std::ofstream file(argv[1], std::ios::binary);
  file << deadkeys::testing::FullTableLayout();
  file.close();
  if (!file) {
    std::cerr << "write_full_table: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
