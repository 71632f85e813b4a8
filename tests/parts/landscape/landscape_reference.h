#pragma once
// The landscape drawn again straight from the description of the renderer,
// with plain ints, a two-dimensional picture and library trigonometry, to
// check the part's 16-bit arithmetic and segment offsets against.
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace kalvero::testing {

// Rows 0..199 of the picture seen from (x, y) at `altitude`, looking along
// `heading` degrees; `heights` is the whole 65536-byte grid.
inline std::vector<uint8_t> ReferenceLandscape(const std::vector<uint8_t>& heights, int x, int y,
                                               int heading, int altitude) {
  constexpr int kWidth = 320, kRows = 200;
  // Row 200 is the spare row the nearest bars reach.
  std::vector<std::array<uint8_t, kWidth>> rows(kRows + 1);
  auto height = [&](int column, int row) {
    return int{heights[static_cast<size_t>((row * 256 + column) & 0xFFFF)]};
  };

  int i = 0;
  for (auto& row : rows) {
    for (uint8_t& pixel : row) {
      pixel = static_cast<uint8_t>(i < 64 * 800 ? 207 - i / 800 : 144);
      ++i;
    }
  }

  const double radians = heading * std::numbers::pi / 180.0;
  const int a = static_cast<int>(std::round(256.0 * std::cos(radians)));
  const int b = static_cast<int>(std::round(256.0 * std::sin(radians)));
  const int eye = height(x, y) + altitude;
  std::array<int, kWidth> top;
  top.fill(kRows);

  for (int d = 0; d < 56; ++d) {
    const int w = 2 * d + 1;
    const int barWidth = 300 / w + 4;
    for (int u = -d; u <= d; ++u) {
      const int column = x + (((u * a + d * b) & 0xFFFF) >> 8);
      const int row = y + (((d * a - u * b) & 0xFFFF) >> 8);
      const int sx = u * 360 / w + 160;
      if (sx < 0 || sx + barWidth > 319) continue;
      int h = height(column, row);
      const auto colour = static_cast<uint8_t>(h / 2);
      if (h < 47) h = 46;
      const int sy = (eye - h) * 30 / w + 100;
      if (sy > 199 || sy < 0) continue;
      for (int c = sx; c <= sx + barWidth; ++c) {
        for (int r = sy; r <= top[static_cast<size_t>(c)]; ++r) {
          rows[static_cast<size_t>(r)][static_cast<size_t>(c)] = colour;
        }
        if (sy < top[static_cast<size_t>(c)]) top[static_cast<size_t>(c)] = sy;
      }
    }
  }

  std::vector<uint8_t> picture;
  picture.reserve(kWidth * kRows);
  for (int r = 0; r < kRows; ++r) {
    picture.insert(picture.end(), rows[static_cast<size_t>(r)].begin(),
                   rows[static_cast<size_t>(r)].end());
  }
  return picture;
}

}  // namespace kalvero::testing
