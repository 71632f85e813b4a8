#include <benchmark/benchmark.h>

#include "bench/frame_budget.h"
#include "parts/tunnel/tunnel_drawing.h"
#include "parts/tunnel/tunnel_rings.h"
#include "parts/tunnel/tunnel_tables.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "runtime/modex/modex.h"

namespace kalvero::parts::tunnel {
namespace {

// One frame as the part draws it: 180 ring points, then 350 triangles into
// an unchained page through the VGA model; the path moves on every frame.
void BM_TunnelFrame(benchmark::State& state) {
  Machine pc;
  pc.vga().SetMode(0x13);
  runtime::ModeX modex(pc);
  modex.ModeXSetMode(0, 200);
  TunnelTables tables;
  BuildTunnelTables(tables);
  TunnelRings rings(tables);
  uint16_t a = 90, b = 30, page = 0;
  bench::FrameBudget budget(state);
  for (auto _ : state) {
    rings.BuildRings(a, b);
    b = static_cast<uint16_t>(b % 255 + 8);
    a = static_cast<uint16_t>(a % 255 + 10);
    page = page == 0 ? 32000 : 0;
    DrawTunnel(modex, rings, page);
    benchmark::DoNotOptimize(pc.vga().plane(0, page));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TunnelFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kalvero::parts::tunnel
