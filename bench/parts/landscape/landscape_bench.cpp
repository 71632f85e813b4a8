#include <benchmark/benchmark.h>

#include "artwork/pictures/show_pictures.h"
#include "bench/frame_budget.h"
#include "parts/landscape/flight_plan.h"
#include "parts/landscape/landscape_renderer.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "platform/vga.h"

namespace kalvero::parts::landscape {
namespace {

constexpr uint16_t kHeightMapSegment = 0x2000;
constexpr uint16_t kFrameBufferSegment = 0x3000;

// One frame of the flight over the show's height map: sky, 56 depth rows of
// bars and the 64000-byte copy into the VGA model (the wait for the frame
// timer is left out).  Each call flies one step of the plan, so the views
// differ as they do in the part.
void BM_LandscapeFrame(benchmark::State& state) {
  Machine pc;
  pc.vga().SetMode(0x13);
  std::vector<uint8_t> heights = artwork::MakeHeightMap();
  heights[65535] = 0;
  pc.memory().WriteBlock({kHeightMapSegment, 0}, heights.data(), heights.size());
  LandscapeRenderer renderer(SegmentView(pc.memory(), kHeightMapSegment),
                             SegmentView(pc.memory(), kFrameBufferSegment));
  FlightState flight;
  bench::FrameBudget budget(state);
  for (auto _ : state) {
    flight.Heading = static_cast<int16_t>(flight.Heading % 360);
    renderer.DrawLandscape(flight.CameraX, flight.CameraY, flight.Heading, flight.CameraAltitude);
    pc.memory().Copy({ports::kVgaSegment, 0}, {kFrameBufferSegment, 0}, 64000);
    StepFlightPlan(flight);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LandscapeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kalvero::parts::landscape
