#include <benchmark/benchmark.h>

#include "artwork/fonts/fonts.h"
#include "bench/frame_budget.h"
#include "parts/title/scroll_text.h"
#include "parts/title/star_tunnel.h"
#include "parts/title/text_scroller.h"
#include "parts/title/unchained_pages.h"
#include "platform/machine.h"
#include "runtime/geometry/geometry.h"
#include "runtime/geometry/random.h"
#include "runtime/text/bitmap_font.h"

namespace kalvero::parts::title {
namespace {

// One frame of the swing: 99 stars erased, aged and drawn again two rows on,
// each pixel read and written through the VGA model's plane registers.  The
// planes are all sky, so every star on the screen is drawn.
void BM_StarTunnelFrame(benchmark::State& state) {
  Machine pc;
  pc.vga().SetMode(0x13);
  UnchainedInit(pc);
  ClearAllPlanes(pc);
  runtime::Geometry geometry(pc);
  runtime::RandomGenerator random(pc);
  StarTunnel tunnel(pc, geometry, random);
  tunnel.TunnelStartUp();
  tunnel.TunnelPrime(16000);
  uint16_t start = 16000;
  uint16_t step = 160;
  bench::FrameBudget budget(state);
  for (auto _ : state) {
    tunnel.TunnelPass(start, StarTunnel::Pass::kErase);
    start = static_cast<uint16_t>(start + step);
    tunnel.TunnelAdvance();
    tunnel.TunnelPass(start, StarTunnel::Pass::kDraw);
    if (start >= 32000 || start <= 16000) step = static_cast<uint16_t>(-step);
  }
  benchmark::DoNotOptimize(tunnel.tunnelScreen);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StarTunnelFrame)->Unit(benchmark::kMicrosecond);

// One frame of the closing scroller: 38 rows of 320 pixels from the strip to
// the mode 13h band, and every fourth or fifth frame a cell cleared and one
// character drawn.  Starts over when the text has passed.
void BM_ScrollerFrame(benchmark::State& state) {
  Machine pc;
  pc.vga().SetMode(0x13);
  runtime::BitmapFont fonts(pc);
  runtime::FontRecord font;
  fonts.LoadFont(font, artwork::fonts::kTitleLargeFont);
  TextScroller scroller(pc);
  scroller.ScrollerInit(48000, kScrollText, font);
  bench::FrameBudget budget(state);
  for (auto _ : state) {
    scroller.ScrollerStep();
    if (scroller.ScrollerDone()) {
      state.PauseTiming();
      scroller.ScrollerInit(48000, kScrollText, font);
      state.ResumeTiming();
    }
  }
  benchmark::DoNotOptimize(scroller.scrollX);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScrollerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kalvero::parts::title
