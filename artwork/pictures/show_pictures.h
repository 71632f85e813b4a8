// The container's pictures, height map and morph meshes, made from our own generators.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "artwork/pictures/morph_mesh.h"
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

MorphMesh MakeMorphStartMesh();
MorphMesh MakeMorphEndMesh();

}  // namespace kalvero::artwork
