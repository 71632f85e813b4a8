// The landscape's height map: a 256 x 256 terrain that wraps at its edges, with
// lakes below the water line (47) and ridged hills above it.
#include <algorithm>
#include <cmath>

#include "artwork/pictures/draw.h"
#include "artwork/pictures/show_pictures.h"

namespace kalvero::artwork {

std::vector<std::uint8_t> MakeHeightMap() {
  constexpr int kSize = 256;
  constexpr double kCell = 64;         // noise cells of 64 heights
  constexpr int kPeriod = kSize / 64;  // the lattice repeats with the map
  std::vector<double> raw(kSize * kSize);
  auto at = [&](int u, int v) -> double& {
    return raw[static_cast<std::size_t>((v & 255) * kSize + (u & 255))];
  };
  for (int v = 0; v < kSize; ++v) {
    for (int u = 0; u < kSize; ++u) {
      const double x = u / kCell, y = v / kCell;
      const double base = FractalNoise(x, y, 11, 4, kPeriod);
      // Ridges: folded noise, sharpest where the fold turns.
      const double fold =
          1 - std::abs(2 * FractalNoise(x * 1.5 + 0.3, y * 1.5 + 0.7, 12, 3, kPeriod * 3 / 2) - 1);
      const double land = SmoothStep(0.38, 0.6, base);
      at(u, v) = base * 170 - 45 + land * fold * fold * 140;
    }
  }
  // A light blur, wrapping like the map, keeps single cells from sticking out.
  std::vector<std::uint8_t> heights(kSize * kSize);
  for (int v = 0; v < kSize; ++v) {
    for (int u = 0; u < kSize; ++u) {
      double sum = 0;
      for (int dv = -1; dv <= 1; ++dv) {
        for (int du = -1; du <= 1; ++du)
          sum += at(u + du, v + dv) * ((du == 0 ? 2 : 1) * (dv == 0 ? 2 : 1));
      }
      // Lake floors stay at 2 or above: the landscape shades water by height / 2,
      // and colour 0 is black, not a blue.
      heights[static_cast<std::size_t>(v * kSize + u)] =
          static_cast<std::uint8_t>(std::clamp(std::lround(sum / 16), 2L, 255L));
    }
  }
  return heights;
}

}  // namespace kalvero::artwork
