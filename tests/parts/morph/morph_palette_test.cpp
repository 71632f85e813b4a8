#include "parts/morph/morph_palette.h"

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "runtime/screen/video.h"

namespace kalvero::parts::morph {
namespace {

TEST(MorphPaletteTest, ThirtyStepsOfTruncatedEightEightSteps) {
  Machine pc;
  runtime::Video video(pc);
  // End colours b: red 63 for b = 0, green 11 for all, blue 0.  Start
  // colours a: red 0, green 10, blue 63 for a = 1.
  for (uint8_t b = 0; b < 15; ++b) video.SetDacEntry(b, b == 0 ? 63 : 0, 11, 0);
  MorphPalette palette;
  palette.ReadPaletteEnd(video);
  for (uint8_t a = 0; a < 15; ++a) video.SetDacEntry(a, 0, 10, a == 1 ? 63 : 0);
  palette.ReadPaletteStart(video);
  video.SetDacEntry(225, 50, 50, 50);
  palette.SetMorphPalette(video);  // plain 0..63 words: high bytes 0
  for (int n = 0; n <= 225; ++n) EXPECT_EQ(pc.vga().dac()[static_cast<size_t>(3 * n + 2)], 0);

  palette.ComputeSteps();
  // Entry 15 (a = 1, b = 0): red 0 -> 63 by 537, green 10 -> 11 by 8, blue
  // 63 -> 0 by -537.
  EXPECT_EQ(palette.paletteStep[45], 537);
  EXPECT_EQ(palette.paletteStep[46], 8);
  EXPECT_EQ(palette.paletteStep[47], -537);
  auto dac = [&](int n, int k) { return pc.vga().dac()[static_cast<size_t>(3 * n + k)]; };
  for (int s = 1; s <= 30; ++s) {
    palette.Step(true);
    palette.SetMorphPalette(video);
    EXPECT_EQ(dac(15, 0), s * 537 >> 8) << s;
    EXPECT_EQ(dac(225, 0) | dac(225, 1) | dac(225, 2), 0);
  }
  // Rising ends one short, falling ends exactly.
  EXPECT_EQ(dac(15, 0), 62);
  EXPECT_EQ(dac(15, 1), (10 * 256 + 240) >> 8);
  EXPECT_EQ(dac(15, 2), 0);
  for (int s = 0; s < 30; ++s) palette.Step(false);
  palette.SetMorphPalette(video);
  EXPECT_EQ(dac(15, 0), 0);
  EXPECT_EQ(dac(15, 1), 10);
  EXPECT_EQ(dac(15, 2), 63);
}

}  // namespace
}  // namespace kalvero::parts::morph
