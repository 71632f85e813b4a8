#include <benchmark/benchmark.h>

#include "artwork/pictures/show_pictures.h"
#include "bench/frame_budget.h"
#include "parts/cube/cube_frame.h"
#include "parts/cube/movement_script.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "platform/vga.h"
#include "runtime/geometry/textured_polygon.h"

namespace kalvero::parts::cube {
namespace {

constexpr uint16_t kTextureSegment = 0x2000;
constexpr uint16_t kFrameSegment = 0x3000;

// One frame as the part draws it with the show's merged face texture: the
// clear, eight corners turned and projected, the visible faces filled, and
// the 64000-byte copy into the VGA model (the wait for the frame timer is
// left out).  Each call runs one row of the script on a steady sync byte, so
// the poses go through the approach and the tumble as in the part.
void BM_CubeFrame(benchmark::State& state) {
  Machine pc;
  pc.vga().SetMode(0x13);
  const artwork::Picture first = artwork::MakeCubeFace(), second = artwork::MakeCubePicture2();
  for (uint16_t i = 0; i < 64000; ++i) {
    pc.memory().Write8({kTextureSegment, i},
                       static_cast<uint8_t>(first.pixels[i] * 15 + second.pixels[i]));
  }
  const runtime::Geometry geometry(pc);
  runtime::TexturedPolygonFill fill(pc);
  const CubeBuffers buffers{kTextureSegment, kFrameSegment};
  MovementScript script(geometry);
  runtime::ObjectPose pose;
  pose.tz = -500;
  bench::FrameBudget budget(state);
  for (auto _ : state) {
    DrawCubeFrame(pc, fill, geometry, pose, buffers);
    pc.memory().Copy({ports::kVgaSegment, 0}, {kFrameSegment, 0}, 64000);
    script.RunRow(
        pose, [] { return uint8_t{1}; }, [] {});
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CubeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kalvero::parts::cube
