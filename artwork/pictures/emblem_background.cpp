#include "artwork/pictures/show_pictures.h"
#include "artwork/pictures/draw.h"

namespace kalvero::artwork {

Picture MakeEmblemBackground() {
  Picture p;
  SetRamp(p, 0, 64, {{0, 0, 10}, {30, 60, 160}, {200, 240, 255}});
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      p.At(x, y) = static_cast<std::uint8_t>(QuantiseLevel(FractalNoise(x / 40.0, y / 40.0, 3, 6), 64, x, y, 0));
    }
  }
  return p;
}

}  // namespace kalvero::artwork
