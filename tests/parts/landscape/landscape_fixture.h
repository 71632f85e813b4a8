#pragma once
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace kalvero::testing {

// 256 x 256 heights: lakes below 47 and hills up to 200, wrapping at the edges.
inline std::vector<uint8_t> TestHeights() {
  std::vector<uint8_t> heights(65536);
  for (int v = 0; v < 256; ++v) {
    for (int u = 0; u < 256; ++u) {
      const double a = u * 2 * M_PI / 256, b = v * 2 * M_PI / 256;
      const double h = 90 + 60 * std::sin(3 * a) * std::cos(2 * b) + 40 * std::sin(5 * b + a);
      heights[static_cast<size_t>(v * 256 + u)] =
          static_cast<uint8_t>(std::clamp(std::lround(h), 0L, 255L));
    }
  }
  return heights;
}

// A KALVERO.EXE of `size` bytes holding the first 65535 heights at 537089.
inline void WriteContainer(const std::filesystem::path& dir, const std::vector<uint8_t>& heights,
                           size_t size = 602624) {
  std::vector<char> bytes(size, 0);
  for (size_t i = 0; i < 65535 && 537089 + i < size; ++i)
    bytes[537089 + i] = static_cast<char>(heights[i]);
  std::ofstream(dir / "KALVERO.EXE", std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace kalvero::testing
