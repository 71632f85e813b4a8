/*
 * Reads grids of control points for a mesh warp from a container file and moves one grid toward
 * another in small equal steps. The loader fills a mesh and its cell counts; the difference of two
 * loaded meshes gives a step for each point, which is then added to a working mesh or taken off
 * it, one call at a time. One set of counts bounds the loops over both meshes, so they need the
 * same grid size.
 */
#include "parts/morph/morph_mesh.h"

#include <span>

#include "platform/dos.h"
#include "platform/dos_errors.h"
#include "platform/machine.h"
#include "runtime/screen/container_block.h"

namespace kalvero::parts::morph {

namespace {
constexpr int kSteps = 30;
constexpr uint8_t kFromStart = 0;
constexpr size_t kFileNameMax = 255;

// Returns only with the buffer completely filled, since RunError ends the program; callers need no
// check of their own.
void ReadExactly(Dos& dos, uint16_t handle, std::span<uint8_t> out) {
  const auto read = dos.ReadHost(handle, out);
  if (!read.ok()) dos.RunError(read.error);
  if (read.value < out.size()) dos.RunError(run_error::kDiskRead);
}

int16_t Word(const uint8_t* bytes) {
  // Low byte first and signed: the bytes C0h FFh give -64, which is -1 pixel.
  return static_cast<int16_t>(bytes[0] | bytes[1] << 8);
}
}  // namespace

void LoadMorphMesh(Machine& pc, MorphMesh& mesh, CellCounts& counts, std::string_view fileName,
                   uint32_t offset) {
  Dos& dos = pc.dos();
  const auto opened = dos.Open(fileName.substr(0, kFileNameMax), runtime::kContainerAccessMode);
  if (!opened.ok()) dos.RunError(opened.error);
  const uint16_t handle = opened.value;
  const auto seek = dos.Seek(handle, static_cast<int32_t>(offset), kFromStart);
  if (!seek.ok()) dos.RunError(seek.error);

  std::array<uint8_t, kSignatureBytes> signature{};
  // The read also moves the file position on to the two count bytes.
  ReadExactly(dos, handle, signature);
  std::array<uint8_t, 1> count{};
  ReadExactly(dos, handle, count);
  counts.rows = count[0];
  ReadExactly(dos, handle, count);
  counts.columns = count[0];
  // The point array holds 21 x 21; a larger mesh would overrun it.
  if (counts.rows >= kMeshSide || counts.columns >= kMeshSide) dos.RunError(run_error::kRangeCheck);

  std::array<uint8_t, 4 * kMeshSide> row{};
  // C cells need C + 1 points of 4 bytes each; the largest C, 20, gives 84 bytes, exactly the size
  // of the row buffer.
  const size_t rowBytes = 4 * (size_t{counts.columns} + 1);
  for (int r = 0; r <= counts.rows; ++r) {
    ReadExactly(dos, handle, std::span(row).first(rowBytes));
    for (int c = 0; c <= counts.columns; ++c) {
      mesh.At(r, c) = {Word(&row[4 * static_cast<size_t>(c)]),
                       Word(&row[4 * static_cast<size_t>(c) + 2])};
    }
  }
  if (uint16_t error = dos.Close(handle)) dos.RunError(error);
}

MorphMesh MeshSteps(const MorphMesh& start, const MorphMesh& end, const CellCounts& counts) {
  MorphMesh steps;
  for (int r = 0; r <= counts.rows; ++r) {
    for (int c = 0; c <= counts.columns; ++c) {
      // 16-bit differences, divided truncating toward zero.
      const auto dx = static_cast<int16_t>(end.At(r, c).x - start.At(r, c).x);
      const auto dy = static_cast<int16_t>(end.At(r, c).y - start.At(r, c).y);
      // The remainder is lost: a distance of 100 gives a step of 3, so 30 steps cover 90. The
      // shortfall is at most 29 units, under half a pixel.
      steps.At(r, c) = {static_cast<int16_t>(dx / kSteps), static_cast<int16_t>(dy / kSteps)};
    }
  }
  return steps;
}

// Adds and subtracts the same whole steps, so as many backward calls as forward ones bring each
// point back exactly.
void StepMesh(MorphMesh& current, const MorphMesh& steps, const CellCounts& counts, bool forward) {
  for (int r = 0; r < counts.rows; ++r) {
    for (int c = 0; c < counts.columns; ++c) {
      MeshPoint& p = current.At(r, c);
      const MeshPoint& s = steps.At(r, c);
      p.x = static_cast<int16_t>(forward ? p.x + s.x : p.x - s.x);
      p.y = static_cast<int16_t>(forward ? p.y + s.y : p.y - s.y);
    }
  }
}

}  // namespace kalvero::parts::morph
