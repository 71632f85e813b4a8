#include "artwork/pictures/png_preview.h"

#include <stdexcept>
#include <vector>

#include "artwork/png_writer.h"

namespace kalvero::artwork {

bool WritePicturePng(const std::string& path, const Picture& picture, int scale) {
  const int width = kPictureWidth * scale;
  const int height = kPictureHeight * scale;
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  size_t at = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const size_t colour = picture.At(x / scale, y / scale) * size_t{3};
      for (size_t c = 0; c < 3; ++c) rgb[at++] = picture.palette[colour + c];
    }
  }
  try {
    WritePng(path, width, height, PngColour::kRgb, rgb);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace kalvero::artwork
