#pragma once
// The morph as its description tells it, for the tests: meshes stepped by
// truncated thirtieths, the strip drawn with the reference texture fill, and
// the 8.8 palette.
#include <array>
#include <cstdint>
#include <vector>

#include "artwork/pictures/picture_codec.h"
#include "tests/parts/morph/morph_fixture.h"
#include "tests/runtime/geometry/textured_polygon_reference.h"

namespace kalvero::testing {

struct MorphReference {
  int rows = 3, columns = 4;
  std::vector<int> start, end;  // x, y per point, row by row
  std::vector<uint8_t> startTexture = std::vector<uint8_t>(65536, 0);
  std::vector<uint8_t> endTexture = std::vector<uint8_t>(65536, 0);
  std::array<uint8_t, 768> startPalette{}, endPalette{};  // 6-bit, as the DAC holds them

  MorphReference(const StoredMesh& s, const StoredMesh& e, const artwork::Picture& first,
                 const artwork::Picture& second)
      : rows(e.rows),
        columns(e.columns),
        start(s.points.begin(), s.points.end()),
        end(e.points.begin(), e.points.end()) {
    for (size_t i = 0; i < 64000; ++i) {
      startTexture[i] = static_cast<uint8_t>(first.pixels[i] * 15);
      endTexture[i] = second.pixels[i];
    }
    for (size_t i = 0; i < 768; ++i) {
      startPalette[i] = static_cast<uint8_t>(first.palette[i] >> 2);
      endPalette[i] = static_cast<uint8_t>(second.palette[i] >> 2);
    }
  }

  int Index(int row, int column) const { return 2 * (row * (columns + 1) + column); }

  // The mesh after s steps forward: every point but those of the last row
  // and column moved s times by (end - start) / 30.
  std::vector<int> MeshAfter(int s) const {
    std::vector<int> mesh = start;
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        for (int k : {0, 1}) {
          const auto i = static_cast<size_t>(Index(r, c) + k);
          mesh[i] = start[i] + s * ((end[i] - start[i]) / 30);
        }
      }
    }
    return mesh;
  }

  // Columns 0..91 of the strip after s steps, row after row.
  std::vector<uint8_t> StripAfter(int s) const {
    const std::vector<int> mesh = MeshAfter(s);
    std::vector<uint8_t> buffer(65536, 0);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 92; ++x) buffer[static_cast<size_t>(320 * y + x)] = 255;
    }
    auto corner = [&](const std::vector<int>& m, int row, int column) {
      const auto i = static_cast<size_t>(Index(row - 1, column - 1));
      return RefPoint{static_cast<uint16_t>(m[i]) >> 6, static_cast<uint16_t>(m[i + 1]) >> 6};
    };
    ReferenceTextureFill fromStart(buffer, startTexture), fromEnd(buffer, endTexture);
    for (int i = 1; i <= rows; ++i) {
      for (int k = 1; k <= columns; ++k) {
        const int triangles[2][3][2] = {{{i + 1, k}, {i, k + 1}, {i, k}},
                                        {{i + 1, k}, {i + 1, k + 1}, {i, k + 1}}};
        for (const auto& t : triangles) {
          std::vector<RefPoint> screen, a, b;
          for (const auto& p : t) {
            screen.push_back(corner(mesh, p[0], p[1]));
            a.push_back(corner(start, p[0], p[1]));
            b.push_back(corner(end, p[0], p[1]));
          }
          fromStart.Draw(screen, a);
          fromEnd.Add(screen, b);
        }
      }
    }
    return Strip(buffer);
  }

  static std::vector<uint8_t> Strip(const std::vector<uint8_t>& picture) {
    std::vector<uint8_t> strip;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 92; ++x) strip.push_back(picture[static_cast<size_t>(320 * y + x)]);
    }
    return strip;
  }

  // DAC components of entries 0..224 after s steps: level n = 15 a + b from
  // start colour a toward end colour b by truncated thirtieths of 8.8 values.
  std::vector<uint8_t> PaletteAfter(int s) const {
    std::vector<uint8_t> dac;
    for (int n = 0; n < 225; ++n) {
      for (int k = 0; k < 3; ++k) {
        const int from = startPalette[static_cast<size_t>(3 * (n / 15) + k)];
        const int to = endPalette[static_cast<size_t>(3 * (n % 15) + k)];
        const int value = from * 256 + s * ((to - from) * 256 / 30);
        dac.push_back(static_cast<uint8_t>(value >> 8));
      }
    }
    return dac;
  }
};

}  // namespace kalvero::testing
