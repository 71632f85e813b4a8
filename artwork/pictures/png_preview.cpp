/*
 * Expands a palette picture to RGB rows, enlarged by a whole factor, and hands them to the PNG
 * writer.
 */
#include "artwork/pictures/png_preview.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "support/png_file.h"

namespace kalvero::artwork {

void WritePicturePng(const std::string& path, const Picture& picture, int scale) {
  const int width = kPictureWidth * scale;
  const int height = kPictureHeight * scale;
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  size_t at = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Dividing by scale repeats each pixel across and down. The product is the colour's palette
      // offset: 255 gives 765, the last entry.
      const size_t colour = picture.At(x / scale, y / scale) * size_t{3};
      for (size_t c = 0; c < 3; ++c) rgb[at++] = picture.palette[colour + c];
    }
  }
  std::string error;
  if (!png::WritePngFile(path, width, height, png::Colour::kRgb, rgb, &error))
    throw std::runtime_error(error);
}

}  // namespace kalvero::artwork
