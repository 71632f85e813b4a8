#include "artwork/pictures/show_pictures.h"
#include "artwork/pictures/draw.h"

namespace kalvero::artwork {

Picture MakeCubeFace() {
  Picture p;
  SetRamp(p, 0, 15, {{20, 30, 80}, {255, 220, 120}});
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      p.At(x, y) = x < 208 ? static_cast<std::uint8_t>(((x / 26) + (y / 25)) % 15) : 0;
    }
  }
  return p;
}

Picture MakeCubePicture2() {
  Picture p;
  SetRamp(p, 0, 15, {{0, 0, 0}, {255, 120, 20}, {255, 255, 200}});
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      p.At(x, y) = static_cast<std::uint8_t>(QuantiseLevel(FractalNoise(x / 24.0, y / 24.0, 7, 5), 15, x, y, 1));
    }
  }
  return p;
}

}  // namespace kalvero::artwork
