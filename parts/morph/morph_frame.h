#pragma once
#include <cstdint>

#include "parts/morph/morph_mesh.h"

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {
class TexturedPolygonFill;
}

namespace kalvero::parts::morph {

// The strip that morphs: columns 0..91 of every row.
inline constexpr int kStripWidth = 92;
inline constexpr int kStripRows = 200;
inline constexpr uint8_t kUncovered = 255;

// The strip of `buffer` to colour 255.
void ClearStrip(Machine& pc, uint16_t buffer);
// The strip of `source` to the screen at A000h.
void CopyStripToScreen(Machine& pc, uint16_t source);

// The pictures and meshes one morph frame is drawn from.
struct MorphSources {
  uint16_t startPicture = 0;
  uint16_t endPicture = 0;
  const MorphMesh* startMesh = nullptr;
  const MorphMesh* endMesh = nullptr;
  const MorphMesh* currentMesh = nullptr;
  CellCounts counts;
};

// Two triangles a cell, placed by currentMesh: each drawn from the start
// picture at its startMesh points, then added from the end picture at its
// endMesh points, so a pixel covered ends as 15 a + b.
void DrawMorphMesh(runtime::TexturedPolygonFill& fill, uint16_t workStrip,
                   const MorphSources& sources);

}  // namespace kalvero::parts::morph
