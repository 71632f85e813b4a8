#pragma once
// The plasma worked out again with floating point and two-dimensional
// indexing, to check the part's integer tables and offsets against.
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace kalvero::testing {

inline int Sin256(int degrees) {
  return static_cast<int>(std::lround(256.0 * std::sin(degrees * std::numbers::pi / 180.0)));
}
inline int Cos256(int degrees) {
  return static_cast<int>(std::lround(256.0 * std::cos(degrees * std::numbers::pi / 180.0)));
}
inline int FloorDiv(int a, int b) {
  return static_cast<int>(std::floor(static_cast<double>(a) / b));
}

inline uint8_t ReferencePattern(int x, int y) {
  const int r = static_cast<int>(std::floor(std::sqrt(static_cast<double>(x * x + y * y))));
  return static_cast<uint8_t>(FloorDiv(Sin256(4 * r), 4) + FloorDiv(Cos256(x), 2));
}

// The 100 x 160 cells of a frame whose angles (1..8, after the frame's step)
// are `angles`.
inline std::vector<uint8_t> ReferenceCells(const std::array<int, 8>& angles) {
  auto originX = [](int a) { return FloorDiv(Sin256(a) * 80, 256) + 80; };
  auto originY = [](int a) { return FloorDiv(Cos256(a) * 50, 256) + 50; };
  const int windows[4][2] = {{originX(angles[6]), originY(angles[3])},
                             {originX(angles[4]), originY(angles[1])},
                             {originX(angles[0]), originY(angles[5])},
                             {originX(angles[2]), originY(angles[7])}};
  std::vector<uint8_t> cells(100 * 160);
  for (int r = 0; r < 100; ++r) {
    for (int c = 0; c < 160; ++c) {
      int sum = 0;
      for (const auto& w : windows) sum += ReferencePattern(w[0] + c, w[1] + r);
      cells[static_cast<size_t>(r * 160 + c)] = static_cast<uint8_t>(sum);
    }
  }
  return cells;
}

}  // namespace kalvero::testing
