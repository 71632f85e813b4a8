#include "host/frame_pixels.h"

#include <gtest/gtest.h>

namespace kalvero::host {
namespace {

// A frame whose pixel (x, y) has colour index (x + 7 * y) & 0xFF, and whose
// DAC entry i is (i & 63, (i >> 2) & 63, 63 - (i & 63)).
Frame Pattern(int w, int h) {
  Frame f;
  f.width = w;
  f.height = h;
  f.pixels.resize(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) f.pixels[y * w + x] = static_cast<uint8_t>(x + 7 * y);
  }
  for (int i = 0; i < 256; ++i) {
    f.dac[i * 3] = static_cast<uint8_t>(i & 63);
    f.dac[i * 3 + 1] = static_cast<uint8_t>((i >> 2) & 63);
    f.dac[i * 3 + 2] = static_cast<uint8_t>(63 - (i & 63));
  }
  return f;
}

uint32_t Rgb(const std::vector<uint8_t>& rgb, int x, int y, int w) {
  size_t at = (static_cast<size_t>(y) * w + x) * 3;
  return static_cast<uint32_t>(rgb[at] << 16 | rgb[at + 1] << 8 | rgb[at + 2]);
}

TEST(FramePixelsTest, PaletteMatchesTheFramesOwnRgb) {
  Frame f = Pattern(16, 16);
  std::vector<uint8_t> rgb = f.ToRgb();
  auto palette = PaletteArgb(f);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(palette[f.pixels[i]], 0xFF000000u | Rgb(rgb, i % 16, i / 16, 16)) << i;
  }
}

TEST(FramePixelsTest, ScalingIsNearestNeighbourAndDrawsOnlyTheRowsAsked) {
  Frame f = Pattern(4, 2);
  std::array<uint32_t, 256> palette{};
  for (uint32_t i = 0; i < 256; ++i) palette[i] = i;
  // 4 x 2 into 10 x 5 at (1, 1) of a 12 x 7 target.
  std::vector<uint32_t> target(12 * 7, 0xDEAD);
  RowSpan all = ScaleFrame(f, palette, target.data(), 12, 1, 1, 10, 5, 0, 2);
  EXPECT_EQ(all.first, 0);
  EXPECT_EQ(all.last, 5);
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 12; ++x) {
      uint32_t expected = 0xDEAD;
      if (x >= 1 && x < 11 && y >= 1 && y < 6) {
        int sx = (x - 1) * 4 / 10, sy = (y - 1) * 2 / 5;
        expected = f.pixels[sy * 4 + sx];
      }
      ASSERT_EQ(target[y * 12 + x], expected) << x << "," << y;
    }
  }
  // Source row 1 alone: target rows 3 and 4 of the place (2 * 5 / 2 = 2.5 up).
  std::vector<uint32_t> partial(12 * 7, 0xDEAD);
  RowSpan second = ScaleFrame(f, palette, partial.data(), 12, 1, 1, 10, 5, 1, 2);
  EXPECT_EQ(second.first, 3);
  EXPECT_EQ(second.last, 5);
  for (int y = 0; y < 7; ++y) {
    bool drawn = y >= 4 && y < 6;
    EXPECT_EQ(partial[y * 12 + 5] != 0xDEAD, drawn) << y;
  }
}

TEST(FramePixelsTest, CaptureDoublesGraphicsModes) {
  Frame f = Pattern(320, 200);
  std::vector<uint8_t> rgb = f.ToRgb();
  std::vector<uint8_t> capture(kCaptureWidth * kCaptureHeight * 3);
  FrameToCaptureRgb(f, capture);
  for (auto [x, y] : {std::pair{0, 0}, {1, 1}, {319, 199}, {200, 57}}) {
    uint32_t source = Rgb(rgb, x, y, 320);
    for (int dy = 0; dy < 2; ++dy) {
      for (int dx = 0; dx < 2; ++dx) {
        EXPECT_EQ(Rgb(capture, 2 * x + dx, 2 * y + dy, kCaptureWidth), source) << x << "," << y;
      }
    }
  }
}

TEST(FramePixelsTest, CaptureDrawsTextWithEightDotCells) {
  Frame f = Pattern(720, 400);
  std::vector<uint8_t> rgb = f.ToRgb();
  std::vector<uint8_t> capture(kCaptureWidth * kCaptureHeight * 3);
  FrameToCaptureRgb(f, capture);
  for (int y : {0, 17, 399}) {
    for (int cell : {0, 1, 40, 79}) {
      for (int dot = 0; dot < 8; ++dot) {
        EXPECT_EQ(Rgb(capture, cell * 8 + dot, y, kCaptureWidth), Rgb(rgb, cell * 9 + dot, y, 720))
            << "cell " << cell << " dot " << dot;
      }
    }
  }
}

}  // namespace
}  // namespace kalvero::host
