#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kalvero {
class Machine;
}

namespace kalvero::parts::morph {

// Grid points in 1/64 pixel, relative to the strip's top-left corner.
struct MeshPoint {
  int16_t x = 0;
  int16_t y = 0;
  friend bool operator==(const MeshPoint&, const MeshPoint&) = default;
};

inline constexpr int kMeshSide = 21;  // points a side: at most 20 x 20 cells

struct MorphMesh {
  // points[row][column], rows and columns counted from 0.
  std::array<std::array<MeshPoint, kMeshSide>, kMeshSide> points{};
  MeshPoint& At(int row, int column) {
    return points[static_cast<size_t>(row)][static_cast<size_t>(column)];
  }
  const MeshPoint& At(int row, int column) const {
    return points[static_cast<size_t>(row)][static_cast<size_t>(column)];
  }
  friend bool operator==(const MorphMesh&, const MorphMesh&) = default;
};

// The cell rows R and cell columns C the meshes share.
struct CellCounts {
  uint8_t rows = 0;
  uint8_t columns = 0;
};

inline constexpr size_t kSignatureBytes = 16;

// Opens the file, seeks to `offset` and reads the signature (not examined),
// R, C and (R + 1) x (C + 1) points row by row, each read of exactly its
// length.  A failing open, seek or read ends the program with its DOS error,
// a short read with 100, a mesh of more than 20 x 20 cells with 201.
void LoadMorphMesh(Machine& pc, MorphMesh& mesh, CellCounts& counts, std::string_view fileName,
                   uint32_t offset);

// Per point of the (R + 1) x (C + 1): (end - start) / 30, truncated.
MorphMesh MeshSteps(const MorphMesh& start, const MorphMesh& end, const CellCounts& counts);
// Adds (forward) or subtracts the steps on rows and columns 0..R-1 and
// 0..C-1: the last row and the last column of points never move.
void StepMesh(MorphMesh& current, const MorphMesh& steps, const CellCounts& counts, bool forward);

}  // namespace kalvero::parts::morph
