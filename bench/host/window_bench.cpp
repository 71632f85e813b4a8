// What the window's drawing costs a frame of 320 x 200: our scaling into a
// window-sized surface (rows of colours spread by permutes, repeated rows
// copied), the per-pixel loop it replaced, and the colour lookup at the
// picture's own size that a GPU texture takes.
//   taskset -c N bench/host/window_bench
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "host/window/frame_pixels.h"
#include "platform/frame.h"

namespace kalvero::host {
namespace {

Frame Picture() {
  Frame f;
  f.pixels.resize(320 * 200);
  for (size_t i = 0; i < f.pixels.size(); ++i) f.pixels[i] = static_cast<uint8_t>(i * 7 + i / 320);
  for (size_t i = 0; i < f.dac.size(); ++i) f.dac[i] = static_cast<uint8_t>(i & 63);
  return f;
}

void BM_ScaleFrame(benchmark::State& state) {
  const Frame f = Picture();
  const auto palette = PaletteArgb(f);
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  std::vector<uint32_t> target(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (auto _ : state) {
    ScaleFrame(f, palette, target.data(), w, 0, 0, w, h, 0, 200);
    benchmark::DoNotOptimize(target.data());
  }
}
BENCHMARK(BM_ScaleFrame)->Args({800, 600})->Args({1067, 800})->Args({1600, 1200});

// Each target pixel through its source column and the palette, repeated rows
// copied: how ScaleFrame drew before.
void BM_ScalePerPixel(benchmark::State& state) {
  const Frame f = Picture();
  const auto palette = PaletteArgb(f);
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  std::vector<uint32_t> target(static_cast<size_t>(w) * static_cast<size_t>(h));
  std::vector<int> column(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x) column[static_cast<size_t>(x)] = x * 320 / w;
  for (auto _ : state) {
    int drawnRow = -1;
    for (int y = 0; y < h; ++y) {
      const int sourceRow = y * 200 / h;
      uint32_t* out = &target[static_cast<size_t>(y) * static_cast<size_t>(w)];
      if (sourceRow == drawnRow) {
        std::memcpy(out, out - w, static_cast<size_t>(w) * sizeof(uint32_t));
        continue;
      }
      const uint8_t* row = &f.pixels[static_cast<size_t>(sourceRow) * 320];
      for (int x = 0; x < w; ++x) out[x] = palette[row[column[static_cast<size_t>(x)]]];
      drawnRow = sourceRow;
    }
    benchmark::DoNotOptimize(target.data());
  }
}
BENCHMARK(BM_ScalePerPixel)->Args({800, 600})->Args({1067, 800})->Args({1600, 1200});

// The picture at its own size, as the renderer's texture takes it.
void BM_TextureRows(benchmark::State& state) {
  const Frame f = Picture();
  const auto palette = PaletteArgb(f);
  std::vector<uint32_t> texture(f.pixels.size());
  for (auto _ : state) {
    LookUpColours(f.pixels.data(), f.pixels.size(), palette.data(), texture.data());
    benchmark::DoNotOptimize(texture.data());
  }
}
BENCHMARK(BM_TextureRows);

}  // namespace
}  // namespace kalvero::host
