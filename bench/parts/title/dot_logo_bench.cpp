#include <benchmark/benchmark.h>

#include "bench/frame_budget.h"
#include "parts/title/dot_logo.h"
#include "parts/title/logo_drawing.h"
#include "platform/machine.h"
#include "runtime/geometry/geometry.h"
#include "runtime/geometry/random.h"
#include "runtime/player/frame_timer.h"
#include "runtime/player/player_link.h"
#include "runtime/screen/video.h"

namespace kalvero::parts::title {
namespace {

constexpr uint16_t kBufferA = 0x3000;
constexpr uint16_t kBufferB = 0x4000;

// One frame of the turning logo as the part draws it, without the retrace
// wait: 143 points rotated, sorted, projected and drawn as balls, the mirror
// composed onto the mode 13h screen and the background restored.
void BM_DotLogoFrame(benchmark::State& state) {
  Machine pc;
  runtime::Video video(pc);
  video.SetMode13();
  runtime::Geometry geometry(pc);
  runtime::RandomGenerator random(pc);
  runtime::PlayerLink link(pc);
  runtime::FrameTimer timer(pc);
  DotLogo logo(pc, geometry, random, link, video, timer);
  // The title logo's floor: colour 13 below row 150.
  pc.memory().Fill({kBufferA, 0}, 0, 48000);
  pc.memory().Fill({kBufferA, 48000}, 13, 16000);
  logo.logoPose = {30, 0, 0, 0, 0, -150};
  logo.logoState = 2;
  CopyBackground(pc, kBufferA, kBufferB);
  bench::FrameBudget budget(state);
  for (auto _ : state) {
    logo.DrawPoints(kBufferB);
    ComposeWithMirror(pc, kBufferB);
    CopyBackground(pc, kBufferA, kBufferB);
    logo.StepState();
    benchmark::DoNotOptimize(logo.logoScreen[0].sx);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DotLogoFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kalvero::parts::title
