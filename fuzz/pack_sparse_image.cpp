// Packs a disk image into the FAT fuzz target's input form (see sparse_image.h): for the seed
// corpus, which fuzz/make_fat_seeds.sh makes from mkfs.fat's images.
//
//   pack_sparse_image IMAGE > SEED
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "sparse_image.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pack_sparse_image IMAGE > SEED\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "pack_sparse_image: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string packed = deadkeys::PackSparseImage(image);
  std::cout.write(packed.data(), static_cast<std::streamsize>(packed.size()));
  return std::cout ? 0 : 1;
}
