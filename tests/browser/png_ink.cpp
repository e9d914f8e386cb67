// Whether a screenshot shows something: the share of its pixels that are dark enough to be
// ink. A page that failed to draw is one colour, all background or all black.
#include <png.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: png_ink FILE.png\n");
    return 2;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, argv[1])) {
    std::fprintf(stderr, "png_ink: %s: %s\n", argv[1], image.message);
    return 1;
  }
  image.format = PNG_FORMAT_GRAY;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    std::fprintf(stderr, "png_ink: %s: %s\n", argv[1], image.message);
    return 1;
  }
  std::size_t ink = 0;
  for (png_byte pixel : pixels) ink += pixel < 128;
  double share = pixels.empty() ? 0.0 : 100.0 * static_cast<double>(ink) / pixels.size();
  std::printf("%ux%u, %.2f%% ink\n", image.width, image.height, share);
  // Text on a light page covers a few percent of it.
  return share >= 0.5 && share <= 40.0 ? 0 : 1;
}
