#include <benchmark/benchmark.h>

#include "bench/frame_budget.h"
#include "parts/emblem/emblem_burst.h"
#include "parts/emblem/emblem_scene.h"
#include "parts/emblem/emblem_stage.h"
#include "platform/machine.h"
#include "runtime/geometry/geometry.h"
#include "runtime/geometry/random.h"
#include "runtime/modex/modex.h"
#include "runtime/modex/planar_pages.h"
#include "runtime/player/frame_timer.h"
#include "runtime/player/player_link.h"

namespace kalvero::parts::emblem {
namespace {

constexpr uint16_t kPlanarSegment = 0x3000;

struct Bench {
  Bench() {
    SetEmblemScreenMode(modeX);
    for (uint32_t i = 0; i < 64000; ++i) {
      pc.memory().Write8({kPlanarSegment, static_cast<uint16_t>(i)}, static_cast<uint8_t>(i % 64));
    }
    stage.planarBackground = kPlanarSegment;
  }
  Machine pc;
  runtime::Geometry geometry{pc};
  runtime::ModeX modeX{pc, runtime::ModeX::Build::kSetMode13First};
  runtime::PlanarPages pages{pc};
  EmblemStage stage{pc, geometry, modeX, pages};
};

// One emblem frame's drawing and erasing, without the retrace waits: the 32
// points, the 18 faces, the box restore, a step of the script (close up,
// spinning, where it covers most of the screen).
void BM_EmblemFrame(benchmark::State& state) {
  Bench b;
  runtime::PlayerLink link(b.pc);
  EmblemScene scene(b.stage, link);
  b.stage.pose = {30, 40, 50, 0, 0, -125};
  scene.choreography.state = kLastChoreographyState;
  bench::FrameBudget budget(state);
  for (auto _ : state) {
    scene.TransformPoints();
    scene.DrawFaces();
    b.stage.FlipDrawPage();
    scene.previousBox = scene.currentBox;
    scene.currentBox = scene.ProjectedBox();
    b.pages.RestoreRectangle(static_cast<uint16_t>(scene.previousBox.minX),
                             static_cast<uint16_t>(scene.previousBox.maxX),
                             static_cast<uint16_t>(scene.previousBox.minY),
                             static_cast<uint16_t>(scene.previousBox.maxY), kPlanarSegment,
                             b.stage.drawPage);
    StepEmblemChoreography(scene.choreography, b.stage.pose, b.geometry);
    benchmark::DoNotOptimize(scene.faceColour);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmblemFrame)->Unit(benchmark::kMicrosecond);

// One burst frame without its waits: 32 pieces turned, shaded and filled,
// then the full-page copy that erases the other page.
void BM_BurstFrame(benchmark::State& state) {
  Bench b;
  runtime::FrameTimer timer(b.pc);
  runtime::RandomGenerator random(b.pc);
  EmblemBurst burst(b.stage, timer, random);
  b.stage.pose = {30, 40, 50, 0, 0, -125};
  burst.SetUpBurst();
  const auto start = burst.pieces;
  int frames = 0;
  bench::FrameBudget budget(state);
  for (auto _ : state) {
    // Pieces that have flown far are set back, so every frame draws them all.
    if (++frames == 20) {
      burst.pieces = start;
      frames = 0;
    }
    benchmark::DoNotOptimize(burst.DrawPieces());
    b.stage.FlipDrawPage();
    b.pages.CopyPlanarToPage(kPlanarSegment, b.stage.drawPage);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BurstFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kalvero::parts::emblem
