#include <benchmark/benchmark.h>

#include "artwork/pictures/show_pictures.h"
#include "bench/frame_budget.h"
#include "parts/morph/morph_frame.h"
#include "parts/morph/morph_mesh.h"
#include "parts/morph/morph_palette.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "runtime/geometry/textured_polygon.h"
#include "runtime/screen/video.h"

namespace kalvero::parts::morph {
namespace {

constexpr uint16_t kStartSegment = 0x2000;
constexpr uint16_t kEndSegment = 0x3000;
constexpr uint16_t kStripSegment = 0x4000;

MorphMesh FromArtwork(const artwork::MorphMesh& mesh) {
  MorphMesh out;
  for (int r = 0; r <= mesh.rows; ++r) {
    for (int c = 0; c <= mesh.columns; ++c) {
      const auto p = static_cast<size_t>(2 * (r * (mesh.columns + 1) + c));
      out.At(r, c) = {mesh.points[p], mesh.points[p + 1]};
    }
  }
  return out;
}

// One morph frame with the show's pictures and meshes: the palette and mesh
// steps, the strip cleared and its 24 triangles drawn and added, the 226 DAC
// entries and the strip copied into the VGA model (the retrace wait is left
// out).  The runs go forward and back every 30 frames, as in the part.
void BM_MorphFrame(benchmark::State& state) {
  Machine pc;
  pc.vga().SetMode(0x13);
  runtime::Video video(pc);
  const artwork::Picture start = artwork::MakeMorphStart(), end = artwork::MakeMorphEnd();
  for (uint16_t i = 0; i < 64000; ++i) {
    pc.memory().Write8({kStartSegment, i}, static_cast<uint8_t>(start.pixels[i] * 15));
    pc.memory().Write8({kEndSegment, i}, end.pixels[i]);
  }
  const artwork::MorphMesh startArt = artwork::MakeMorphStartMesh();
  const MorphMesh startMesh = FromArtwork(startArt);
  const MorphMesh endMesh = FromArtwork(artwork::MakeMorphEndMesh());
  const CellCounts counts{static_cast<uint8_t>(startArt.rows),
                          static_cast<uint8_t>(startArt.columns)};
  MorphMesh current = startMesh;
  const MorphMesh steps = MeshSteps(startMesh, endMesh, counts);
  MorphPalette palette;
  for (uint8_t i = 0; i < 15; ++i) video.SetDacEntry(i, i, 63, static_cast<uint8_t>(4 * i));
  palette.ReadPaletteEnd(video);
  palette.ReadPaletteStart(video);
  palette.ComputeSteps();
  runtime::TexturedPolygonFill fill(pc);
  const MorphSources sources{kStartSegment, kEndSegment, &startMesh, &endMesh, &current, counts};
  int frame = 0;
  bench::FrameBudget budget(state);
  for (auto _ : state) {
    const bool forward = frame++ / 30 % 2 == 0;
    palette.Step(forward);
    StepMesh(current, steps, counts, forward);
    ClearStrip(pc, kStripSegment);
    DrawMorphMesh(fill, kStripSegment, sources);
    palette.SetMorphPalette(video);
    CopyStripToScreen(pc, kStripSegment);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MorphFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kalvero::parts::morph
