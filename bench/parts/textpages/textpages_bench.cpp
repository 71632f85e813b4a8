#include <benchmark/benchmark.h>

#include "artwork/fonts/fonts.h"
#include "bench/frame_budget.h"
#include "parts/textpages/text_band.h"
#include "parts/textpages/wave_cloth.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "runtime/modex/modex.h"
#include "runtime/player/player_link.h"
#include "runtime/text/bitmap_font.h"

namespace kalvero::parts::textpages {
namespace {

// One frame's drawing as the part does it, without the waits: the grid and
// its bumps, 170 triangles, a step of the page sequencer (composing a page
// once every 74 frames) and the 31360-byte band copy into the other page.
void BM_TextPagesFrame(benchmark::State& state) {
  Machine pc;
  pc.vga().SetMode(0x13);
  runtime::ModeX modex(pc);
  modex.ModeXSetMode(0, 200);
  runtime::BitmapFont font(pc);
  runtime::FontRecord record;
  font.LoadFont(record, artwork::fonts::kTextPagesFont);
  const uint16_t text = pc.dos().Allocate((kBandBytes + 15) / 16).value;
  const uint16_t next = pc.dos().Allocate((kBandBytes + 15) / 16).value;
  TextBand band(pc, font, record, text, next);
  band.StartTextPages();
  // No player: no notes, the bumps only tremble.
  runtime::PlayerLink link(pc);
  WaveCloth cloth;
  cloth.BuildWaveTable();
  uint16_t page = 0;
  bench::FrameBudget budget(state);
  for (auto _ : state) {
    cloth.BuildGrid();
    cloth.WavePhase = static_cast<uint16_t>((cloth.WavePhase + 2) % 255);
    cloth.ApplyNoteBumps(pc, link);
    cloth.DrawCloth(modex, page);
    band.StepTextPages();
    // Keep going through the pages, never past the last.
    if (band.TopLine > kLastTopLine) band.StartTextPages();
    page = page == 0 ? 16000 : 0;
    CopyLinearToPlanar(pc, {band.TextBuffer, 0}, page, kBandBytes);
    cloth.GridPhase = static_cast<uint8_t>(cloth.GridPhase + 1);
    benchmark::DoNotOptimize(pc.vga().plane(0, page));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextPagesFrame)->Unit(benchmark::kMicrosecond);

// The band copy alone: four plane passes of 3920 words.
void BM_CopyLinearToPlanar(benchmark::State& state) {
  Machine pc;
  pc.vga().SetMode(0x13);
  runtime::ModeX modex(pc);
  modex.ModeXSetMode(0, 200);
  const uint16_t source = pc.dos().Allocate((kBandBytes + 15) / 16).value;
  pc.memory().Fill({source, 0}, 150, kBandBytes);
  for (auto _ : state) {
    CopyLinearToPlanar(pc, {source, 0}, 16000, kBandBytes);
    benchmark::DoNotOptimize(pc.vga().plane(3, 16000));
  }
  state.SetBytesProcessed(state.iterations() * kBandBytes);
}
BENCHMARK(BM_CopyLinearToPlanar)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kalvero::parts::textpages
