/*
 * Turns morph meshes into their stored bytes and back. Writing takes the mesh as it comes, while
 * reading accepts just the show's shape and otherwise returns nothing, with the reason in error.
 */
#include "artwork/pictures/morph_mesh.h"

#include <algorithm>

namespace kalvero::artwork {

std::vector<std::uint8_t> SerializeMesh(const MorphMesh& mesh) {
  std::vector<std::uint8_t> out(kMeshSignature.begin(), kMeshSignature.end());
  out.push_back(static_cast<std::uint8_t>(mesh.rows));
  out.push_back(static_cast<std::uint8_t>(mesh.columns));
  for (const std::int16_t v : mesh.points) {
    // Going through unsigned keeps the bit pattern of negative coordinates: -2 becomes 0xFFFE,
    // stored as FE FF.
    const auto u = static_cast<std::uint16_t>(v);
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return out;
}

std::optional<MorphMesh> ParseMesh(std::span<const std::uint8_t> bytes, std::string& error) {
  // This exact size check comes first because the signature compare and the two-byte reads below
  // rely on it to stay in bounds.
  if (bytes.size() != kMeshStoredSize) {
    error = "a mesh is " + std::to_string(kMeshStoredSize) + " bytes, not " +
            std::to_string(bytes.size());
    return std::nullopt;
  }
  if (!std::equal(kMeshSignature.begin(), kMeshSignature.end(), bytes.begin())) {
    error = "mesh signature missing";
    return std::nullopt;
  }
  std::size_t at = kMeshSignature.size();
  MorphMesh mesh;
  mesh.rows = bytes[at++];
  mesh.columns = bytes[at++];
  if (mesh.rows != kMeshRows || mesh.columns != kMeshColumns) {
    error = "mesh is not 3 x 4 cells";
    return std::nullopt;
  }
  for (; at < bytes.size(); at += 2) {
    mesh.points.push_back(static_cast<std::int16_t>(bytes[at] | bytes[at + 1] << 8));
  }
  return mesh;
}

}  // namespace kalvero::artwork
