// The landscape's height map: a 256 x 256 terrain that wraps at its edges, with
// lakes below the water line (47), ridged hills above it, a fine octave of
// rocks and gullies at the scale the flight shows, and a few snow-capped peaks
// that reach the top of the colour ramp.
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
  std::vector<double> landOf(kSize * kSize);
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
      landOf[static_cast<std::size_t>(v * kSize + u)] = land;
    }
  }
  // Peaks: the highest points of the hills, kept apart, raised to summits.
  constexpr int kPeaks = 5;
  constexpr double kPeakRadius = 15, kSummit = 262, kApart = 56;
  auto wrapped = [](int a, int b) {
    const int d = std::abs(a - b) & 255;
    return std::min(d, kSize - d);
  };
  std::vector<int> order(kSize * kSize);
  for (int i = 0; i < kSize * kSize; ++i) order[static_cast<std::size_t>(i)] = i;
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    return raw[static_cast<std::size_t>(a)] > raw[static_cast<std::size_t>(b)];
  });
  std::vector<int> peaks;
  for (const int i : order) {
    if (static_cast<int>(peaks.size()) == kPeaks) break;
    const bool apart = std::all_of(peaks.begin(), peaks.end(), [&](int p) {
      return std::hypot(wrapped(p % kSize, i % kSize), wrapped(p / kSize, i / kSize)) >= kApart;
    });
    if (apart) peaks.push_back(i);
  }
  std::vector<double> lift(kSize * kSize, 0.0);
  for (const int peak : peaks) {
    const double rise = kSummit - raw[static_cast<std::size_t>(peak)];
    for (int dv = -kPeakRadius; dv <= kPeakRadius; ++dv) {
      for (int du = -kPeakRadius; du <= kPeakRadius; ++du) {
        const double t = 1 - std::hypot(du, dv) / kPeakRadius;
        if (t <= 0) continue;
        const int u = (peak % kSize + du) & 255, v = (peak / kSize + dv) & 255;
        double& l = lift[static_cast<std::size_t>(v * kSize + u)];
        l = std::max(l, rise * t * t);
      }
    }
  }
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] += lift[i];
  // A light blur, wrapping like the map, keeps single cells from sticking out.
  std::vector<std::uint8_t> heights(kSize * kSize);
  for (int v = 0; v < kSize; ++v) {
    for (int u = 0; u < kSize; ++u) {
      double sum = 0;
      for (int dv = -1; dv <= 1; ++dv) {
        for (int du = -1; du <= 1; ++du)
          sum += at(u + du, v + dv) * ((du == 0 ? 2 : 1) * (dv == 0 ? 2 : 1));
      }
      // The fine octaves after the blur: cells of 16, 8 and 4 heights, the scale
      // of the nearest rows of the flight, on land only, so lakes stay calm.
      const double x = u / kCell, y = v / kCell;
      double fine = 0, amplitude = 80;
      for (int octave = 0; octave < 3; ++octave, amplitude *= 0.55) {
        const int scale = 4 << octave;
        fine += amplitude * (ValueNoise(x * scale + 0.37, y * scale + 0.61,
                                        13 + static_cast<std::uint32_t>(octave), kPeriod * scale) -
                             0.5);
      }
      sum += 16 * landOf[static_cast<std::size_t>(v * kSize + u)] * fine;
      // Lake floors stay at 2 or above: the landscape shades water by height / 2,
      // and colour 0 is black, not a blue.
      heights[static_cast<std::size_t>(v * kSize + u)] =
          static_cast<std::uint8_t>(std::clamp(std::lround(sum / 16), 2L, 255L));
    }
  }
  return heights;
}

}  // namespace kalvero::artwork
