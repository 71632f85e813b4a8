#include <benchmark/benchmark.h>

#include "bench/frame_budget.h"
#include "parts/plasma/plasma_frame.h"
#include "parts/plasma/plasma_pattern.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "platform/vga.h"

namespace kalvero::parts::plasma {
namespace {

constexpr uint16_t kPatternSegment = 0x2000;

// One frame as the part draws it: four windows summed into a half of the
// mode 13h video memory, 16000 cells through the VGA model.
void BM_PlasmaFrame(benchmark::State& state) {
  Machine pc;
  pc.vga().SetMode(0x13);
  const SegmentView pattern(pc.memory(), kPatternSegment);
  BuildPlasmaPattern(pattern);
  SegmentView video(pc.memory(), ports::kVgaSegment);
  PlasmaFrames frames;
  frames.PlasmaSetup();
  bench::FrameBudget budget(state);
  for (auto _ : state) {
    frames.DrawPlasmaFrame(pattern, video);
    benchmark::DoNotOptimize(frames.showStart);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlasmaFrame)->Unit(benchmark::kMicrosecond);

// The start-up work: 64000 square roots and table look-ups.
void BM_PlasmaPattern(benchmark::State& state) {
  Machine pc;
  const SegmentView pattern(pc.memory(), kPatternSegment);
  for (auto _ : state) {
    BuildPlasmaPattern(pattern);
    benchmark::DoNotOptimize(pc.memory().Read8({kPatternSegment, 63999}));
  }
}
BENCHMARK(BM_PlasmaPattern)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kalvero::parts::plasma
