// ModeXFillTriangle on the waving cloth of the text pages part: 17 x 5 cells
// of two triangles, 170 fills a frame, each benchmark iteration one fill.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "platform/machine.h"
#include "runtime/modex/modex.h"

namespace {

using kalvero::Machine;
using kalvero::runtime::ModeX;

struct Triangle {
  std::array<int16_t, 6> corners;
  uint16_t colour;
};

// The cloth of one frame, built as the text pages part builds it.
std::vector<Triangle> ClothTriangles(uint8_t gridPhase, uint16_t wavePhase) {
  std::array<int16_t, 256> wave{};
  for (int i = 0; i < 256; ++i) {
    wave[i] =
        static_cast<int16_t>(std::lround(10.0 * std::sin(4.0 * std::numbers::pi * i / 255.0)));
  }
  int16_t gx[18][6], gy[18][6];
  for (int p = 0; p < 18; ++p) {
    for (int q = 0; q < 6; ++q) {
      gx[p][q] = static_cast<int16_t>(
          wave[static_cast<uint16_t>(gridPhase * p + wavePhase + gridPhase * q) % 255] + 20 * p -
          10);
      gy[p][q] = static_cast<int16_t>(
          wave[static_cast<uint16_t>(4 * p + wavePhase + gridPhase * q + q) % 255] + 20 * q + 85);
    }
  }
  std::vector<Triangle> out;
  for (int p = 0; p <= 16; ++p) {
    for (int q = 4; q >= 0; --q) {
      const uint16_t colour = static_cast<uint16_t>(157 - q);
      out.push_back(
          {{gx[p][q], gy[p][q], gx[p + 1][q], gy[p + 1][q], gx[p][q + 1], gy[p][q + 1]}, colour});
      out.push_back({{gx[p + 1][q], gy[p + 1][q], gx[p + 1][q + 1], gy[p + 1][q + 1], gx[p][q + 1],
                      gy[p][q + 1]},
                     colour});
    }
  }
  return out;
}

// Mode 13h made unchained, as the parts that use the module find and leave it.
void SetUp(Machine& pc, ModeX& modex) {
  kalvero::Registers r;
  r.ax = 0x13;
  pc.Int(0x10, r);
  modex.ModeXSetMode(0, 200);
}

void BM_ModeXFillTriangleCloth(benchmark::State& state) {
  Machine pc;
  ModeX modex(pc);
  SetUp(pc, modex);
  const std::vector<Triangle> cloth = ClothTriangles(155, 0);
  size_t i = 0;
  for (auto _ : state) {
    const Triangle& t = cloth[i];
    const auto& c = t.corners;
    modex.ModeXFillTriangle(c[0], c[1], c[2], c[3], c[4], c[5], t.colour, 0);
    i = i + 1 == cloth.size() ? 0 : i + 1;
  }
  state.SetLabel("per triangle of the 170-triangle cloth");
}
BENCHMARK(BM_ModeXFillTriangleCloth);

// Host cost of a page flip: ModeXSetStart waits for the next retrace.  The
// figure includes the scan-out of the frame that the register writes cause.
void BM_ModeXSetStart(benchmark::State& state) {
  Machine pc;
  ModeX modex(pc);
  SetUp(pc, modex);
  uint16_t y = 0;
  for (auto _ : state) {
    modex.ModeXSetStart(0, y);
    y = static_cast<uint16_t>(state.range(0) - y);
  }
  state.SetLabel("per call, one frame of virtual time");
}
// Flipping between two pages, and showing the same page (a still picture).
BENCHMARK(BM_ModeXSetStart)->Arg(200)->Arg(0);

}  // namespace
