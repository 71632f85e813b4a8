// The morph mesh blob: signature, R, C, then (R + 1) x (C + 1) points row by
// row, each x and y a little-endian 16-bit word in 1/64 pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kalvero::artwork {

inline constexpr std::string_view kMeshSignature = "VH 95 Morphing.\x1A";
// The show's meshes have 3 x 4 cells.
inline constexpr int kMeshRows = 3;
inline constexpr int kMeshColumns = 4;
inline constexpr std::size_t kMeshPoints = (kMeshRows + 1) * (kMeshColumns + 1);
inline constexpr std::size_t kMeshStoredSize = kMeshSignature.size() + 2 + 4 * kMeshPoints;

struct MorphMesh {
  int rows = kMeshRows;
  int columns = kMeshColumns;
  std::vector<std::int16_t> points;  // x, y per point
};

std::vector<std::uint8_t> SerializeMesh(const MorphMesh& mesh);
// A mesh of the show's shape from exactly kMeshStoredSize bytes; error says
// why not.
std::optional<MorphMesh> ParseMesh(std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace kalvero::artwork
