#include "artwork/pictures/show_pictures.h"
#include "artwork/pictures/draw.h"

namespace kalvero::artwork {

std::vector<std::uint8_t> MakeHeightMap() {
  std::vector<std::uint8_t> heights(256 * 256);
  for (int v = 0; v < 256; ++v) {
    for (int u = 0; u < 256; ++u) {
      const double n = FractalNoise(u / 32.0, v / 32.0, 11, 5, 8);
      heights[static_cast<std::size_t>(v * 256 + u)] =
          static_cast<std::uint8_t>(std::clamp(std::lround(n * 360 - 110), 0L, 255L));
    }
  }
  return heights;
}

}  // namespace kalvero::artwork
