// DrawTexturedPolygon of a quad that covers the whole 320 x 200 surface.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "platform/dos.h"
#include "platform/machine.h"
#include "runtime/geometry/textured_polygon.h"

namespace {

using kalvero::Machine;
using kalvero::runtime::PolygonVertex;
using kalvero::runtime::TexturedPolygonFill;

void BM_DrawTexturedPolygonFullScreen(benchmark::State& state) {
  Machine pc;
  const uint16_t destination = pc.dos().Allocate(4000).value;
  const uint16_t texture = pc.dos().Allocate(4000).value;
  for (uint32_t i = 0; i < 64000; ++i) {
    pc.memory().Write8({texture, static_cast<uint16_t>(i)}, static_cast<uint8_t>(i * 7));
  }
  TexturedPolygonFill fill(pc);
  // The screen quad from the top left corner down the left side; the texture
  // turned a little so that both texture coordinates step along each row.
  const std::array<PolygonVertex, 4> screen{{{0, 0}, {0, 200}, {320, 200}, {320, 0}}};
  const std::array<PolygonVertex, 4> tex{{{20, 10}, {5, 190}, {300, 199}, {315, 0}}};
  for (auto _ : state) {
    fill.DrawTexturedPolygon(destination, 4, screen, tex, texture, 320);
  }
  state.SetLabel("per call");
}
BENCHMARK(BM_DrawTexturedPolygonFullScreen);

}  // namespace
