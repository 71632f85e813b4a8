// The container's pictures, height map and morph meshes, made from our own generators.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "artwork/pictures/picture_codec.h"

namespace kalvero::artwork {

struct ShowPicture {
  const char* name;        // blob name in the container
  std::size_t storedSize;  // exact size of its place in the container
  Picture (*make)();
};

// Every stored picture of the show, in container order.
const std::vector<ShowPicture>& ShowPictures();

Picture MakeFalconDrawing();
Picture MakeFalconPhoto();
Picture MakeTitleLogo();
Picture MakeSpireTop();
Picture MakeCathedral();
Picture MakeCubePicture2();
Picture MakeCubeFace();
Picture MakeEmblemBackground();
Picture MakeMorphStart();
Picture MakeMorphEnd();

// 256 x 256 heights, row by row; the container keeps all but the last byte.
inline constexpr std::size_t kHeightMapStoredSize = 65535;
std::vector<std::uint8_t> MakeHeightMap();

// Morph mesh: R x C cells, (R + 1) x (C + 1) points in 1/64 pixel, row by row.
struct MorphMesh {
  int rows = 3;
  int columns = 4;
  std::vector<std::int16_t> points;  // x, y per point
};
inline constexpr std::size_t kMeshStoredSize = 98;
MorphMesh MakeMorphStartMesh();
MorphMesh MakeMorphEndMesh();
std::vector<std::uint8_t> SerializeMesh(const MorphMesh& mesh);

}  // namespace kalvero::artwork
