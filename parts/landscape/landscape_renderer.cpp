/*
 * Draws a height map in perspective into an off-screen picture, then copies it to the VGA.
 * DrawLandscape samples cells from near to far, projects each height to a screen row and passes a
 * bar to DrawBar. columnTop_ remembers the highest row reached in each column, so it must be reset
 * for every frame and the near-to-far order kept.
 */
#include "parts/landscape/landscape_renderer.h"

#include <limits>

#include "parts/landscape/degrees.h"
#include "parts/landscape/landscape_palette.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "runtime/player/frame_timer.h"

namespace kalvero::parts::landscape {

namespace {
constexpr uint16_t kWidth = 320;
constexpr uint16_t kPictureBytes = 64000;
constexpr uint16_t kBandBytes = 800;  // two and a half rows
using ports::kVgaSegment;

// A column outside 0 to 255 carries into a neighbouring row, and the index wraps at 65536: column
// 256 of row 0 is column 0 of row 1.
uint16_t CellIndex(int16_t column, int16_t row) {
  return static_cast<uint16_t>(static_cast<uint16_t>(row) * 256 + static_cast<uint16_t>(column));
}

// The high byte of a 16-bit sum: 0..255, whatever its sign.
int16_t HighByte(int16_t v) {
  return static_cast<int16_t>(static_cast<uint16_t>(v) >> 8);
}
}  // namespace

// d runs along the view and u across it; a and b are scaled by 256, which HighByte takes out
// again. At heading 0, a is 256 and b is 0, so d = 2, u = 1 reads cell (x + 1, y + 2), while u =
// -1 adds 255 to x.
uint16_t LandscapeRenderer::SampleCell(int16_t x, int16_t y, int16_t d, int16_t u, int16_t a,
                                       int16_t b) {
  const auto mx = static_cast<int16_t>(x + HighByte(static_cast<int16_t>(u * a + d * b)));
  const auto my = static_cast<int16_t>(y + HighByte(static_cast<int16_t>(d * a - u * b)));
  return CellIndex(mx, my);
}

void LandscapeRenderer::DrawSky() {
  uint16_t at = 0;
  // The 64 colours fill 51200 bytes, or 160 rows; the horizon colour takes the remaining 40.
  for (int colour = kSkyTop; colour >= kSkyHorizon; --colour) {
    for (uint16_t i = 0; i < kBandBytes; ++i) frameBuffer_.Set(at++, static_cast<uint8_t>(colour));
  }
  while (at < kPictureBytes) frameBuffer_.Set(at++, kSkyHorizon);
}

// Covers width + 1 columns, so the caller must keep sx + width within 319. A column's first bar
// also writes the spare row 200.
void LandscapeRenderer::DrawBar(int16_t sx, int16_t width, int16_t sy, uint8_t colour) {
  for (int16_t c = sx; c <= sx + width; ++c) {
    uint8_t& top = columnTop_[static_cast<size_t>(c)];
    // Down to and including the row nearer terrain reached.
    for (int16_t row = sy; row <= top; ++row)
      frameBuffer_.Set(static_cast<uint16_t>(row * kWidth + c), colour);
    if (sy < top) top = static_cast<uint8_t>(sy);
  }
}

void LandscapeRenderer::DrawLandscape(int16_t x, int16_t y, int16_t heading, uint8_t altitude) {
  columnTop_.fill(kFirstRow);
  const auto eye = static_cast<int16_t>(heightMap_.Get(CellIndex(x, y)) + altitude);
  const int16_t a = RoundHalfAway(256.0 * CosDegrees(heading));
  const int16_t b = RoundHalfAway(256.0 * SinDegrees(heading));
  DrawSky();
  // The depth rows count from y to y + 55 in 16 bits: past 32767 that range
  // is empty, and no terrain is drawn.
  if (int32_t{y} + (kDepthRows - 1) > std::numeric_limits<int16_t>::max()) return;
  for (int16_t d = 0; d < kDepthRows; ++d) {
    const auto w = static_cast<int16_t>(2 * d + 1);
    // Row d = 1 has w = 3 and bars of 104: sx is 40, 160 and 280, and the last is skipped as it
    // would pass 319.
    const auto barWidth = static_cast<int16_t>(300 / w + 4);
    for (int16_t u = static_cast<int16_t>(-d); u <= d; ++u) {
      const auto sx = static_cast<int16_t>(u * 360 / w + 160);
      if (sx < 0 || sx + barWidth > 319) continue;
      int16_t h = heightMap_.Get(SampleCell(x, y, d, u, a, b));
      // Taken before the clamp below, so water keeps its shades: height 20 gets colour 10 but is
      // drawn at height 46.
      const auto colour = static_cast<uint8_t>(h / 2);
      if (h <= kWaterLevel) h = kWaterLevel;
      // Row 100 is eye level. With eye 200, h 100 and w 51, 3000 / 51 = 58 puts the bar's top at
      // row 158.
      const auto sy = static_cast<int16_t>(static_cast<int16_t>((eye - h) * 30) / w + 100);
      if (sy > 199 || sy < 0) continue;
      DrawBar(sx, barWidth, sy, colour);
    }
  }
}

void LandscapeRenderer::RenderLandscape(Machine& pc, runtime::FrameTimer& timer, int16_t x,
                                        int16_t y, int16_t heading, uint8_t altitude) {
  DrawLandscape(x, y, heading, altitude);
  // Not synchronised to the retrace: the wait for it comes after the copy.
  pc.memory().Copy({kVgaSegment, 0}, {frameBuffer_.segment(), 0}, kPictureBytes);
  timer.WaitFrame();
}

}  // namespace kalvero::parts::landscape
