#pragma once
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "artwork/pictures/picture_codec.h"

namespace kalvero::testing {

// A mesh as stored: signature, R, C, then x and y of each point row by row.
struct StoredMesh {
  std::string_view signature = "VH 95 Morphing.\x1A";
  uint8_t rows = 3, columns = 4;
  std::vector<int16_t> points;  // x, y per point, 1/64 pixel
};

inline std::vector<uint8_t> MeshBytes(const StoredMesh& mesh) {
  std::vector<uint8_t> out(mesh.signature.begin(), mesh.signature.end());
  out.resize(16);
  out.push_back(mesh.rows);
  out.push_back(mesh.columns);
  for (int16_t v : mesh.points) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
  }
  return out;
}

// 3 x 4 cells over the 92 x 200 strip.
inline StoredMesh MorphStartMesh() {
  StoredMesh mesh;
  const int xs[5] = {0, 23, 46, 69, 92}, ys[4] = {1, 66, 133, 199};
  for (int y : ys) {
    for (int x : xs) {
      mesh.points.push_back(static_cast<int16_t>(x * 64));
      mesh.points.push_back(static_cast<int16_t>(y * 64));
    }
  }
  return mesh;
}

// Every point moved, by amounts that 30 does not divide; the last row and
// column too, though they must stay where they start.
inline StoredMesh MorphEndMesh() {
  StoredMesh mesh = MorphStartMesh();
  for (size_t p = 0; p < mesh.points.size() / 2; ++p) {
    const int row = static_cast<int>(p) / 5, column = static_cast<int>(p) % 5;
    const int dx = (column % 2 ? 9 : -7) * 64 + 13, dy = (row % 2 ? -11 : 8) * 64 - 5;
    mesh.points[2 * p] = static_cast<int16_t>(mesh.points[2 * p] + (column == 0 ? 100 : dx));
    mesh.points[2 * p + 1] = static_cast<int16_t>(mesh.points[2 * p + 1] + (row == 0 ? 70 : dy));
  }
  return mesh;
}

// Start levels 0..14 in the strip; colour a is (4a, 2a, 0), colour 225 bright
// (the morph keeps it black), 226..255 the end picture's surroundings.
inline artwork::Picture MorphStartPicture() {
  artwork::Picture p;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 92; ++x) p.At(x, y) = static_cast<uint8_t>((x / 8 + y / 16) % 15);
  }
  for (int a = 0; a < 15; ++a)
    p.SetColour(a, static_cast<uint8_t>(16 * a), static_cast<uint8_t>(8 * a), 0);
  p.SetColour(225, 252, 0, 252);
  for (int c = 226; c < 256; ++c)
    p.SetColour(c, static_cast<uint8_t>(8 * (c - 226)), 100, static_cast<uint8_t>(255 - c));
  return p;
}

// End levels 0..14 and a few 255 in the strip, 226..255 outside it; colour
// b is (0, 4b, 63 - 4b).
inline artwork::Picture MorphEndPicture() {
  artwork::Picture p;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (x >= 92) {
        p.At(x, y) = static_cast<uint8_t>(226 + (x / 8 + y / 8) % 30);
      } else if (x >= 40 && x < 50 && y >= 90 && y < 100) {
        p.At(x, y) = 255;
      } else {
        p.At(x, y) = static_cast<uint8_t>((3 * (x / 10) + y / 9) % 15);
      }
    }
  }
  for (int b = 0; b < 15; ++b)
    p.SetColour(b, 0, static_cast<uint8_t>(16 * b), static_cast<uint8_t>(252 - 16 * b));
  p.SetColour(255, 200, 200, 0);
  return p;
}

inline constexpr size_t kMorphContainerSize = 657955;

// KALVERO.EXE with the two pictures and the two meshes at their offsets.
inline void WriteMorphContainer(const std::filesystem::path& dir,
                                const StoredMesh& startMesh = MorphStartMesh(),
                                const StoredMesh& endMesh = MorphEndMesh(),
                                size_t size = kMorphContainerSize) {
  std::vector<uint8_t> bytes(kMorphContainerSize, 0);
  auto place = [&](const std::vector<uint8_t>& blob, size_t offset) {
    bytes.resize(std::max(bytes.size(), offset + blob.size()));
    std::copy(blob.begin(), blob.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
  };
  auto encode = [](const artwork::Picture& p) {
    return artwork::EncodePicture(p, artwork::BestStoredSize(p));
  };
  place(encode(MorphStartPicture()), 602624);
  place(encode(MorphEndPicture()), 611883);
  place(MeshBytes(startMesh), 657759);
  place(MeshBytes(endMesh), 657857);
  bytes.resize(size);
  std::ofstream(dir / "KALVERO.EXE", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
}

}  // namespace kalvero::testing
