#include "host/window/frame_pixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/host/run_kalvero.h"
#include "tests/support/temp_dir.h"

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

// The window's usual places and some odd ones, enlarged and shrunk: every
// target pixel is the source pixel the nearest-neighbour rule names, and
// nothing outside the place is touched.
TEST(FramePixelsTest, EveryPlaceSizeScalesByTheSameRule) {
  struct Size {
    int sourceW, sourceH, placeW, placeH;
  };
  const Size sizes[] = {
      {320, 200, 800, 600}, {320, 200, 1067, 800}, {320, 200, 960, 600},  {320, 200, 333, 207},
      {320, 200, 327, 200}, {720, 400, 800, 600},  {720, 400, 533, 400},  {720, 400, 1707, 1280},
      {320, 200, 200, 125}, {9, 3, 17, 5},         {320, 819, 392, 1000},
  };
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.sourceW) + "x" + std::to_string(size.sourceH) + " into " +
                 std::to_string(size.placeW) + "x" + std::to_string(size.placeH));
    Frame f = Pattern(size.sourceW, size.sourceH);
    std::array<uint32_t, 256> palette{};
    for (uint32_t i = 0; i < 256; ++i) palette[i] = 0x01000000u * i + 0x10203u * (255 - i);
    const int pitch = size.placeW + 11, x0 = 5, y0 = 2;
    std::vector<uint32_t> target(static_cast<size_t>(pitch) * (size.placeH + 4), 0xDEADBEEF);
    ScaleFrame(f, palette, target.data(), pitch, x0, y0, size.placeW, size.placeH, 0, size.sourceH);
    for (int y = 0; y < size.placeH + 4; ++y) {
      for (int x = 0; x < pitch; ++x) {
        uint32_t expected = 0xDEADBEEF;
        if (x >= x0 && x < x0 + size.placeW && y >= y0 && y < y0 + size.placeH) {
          const int64_t sx = int64_t{x - x0} * size.sourceW / size.placeW;
          const int64_t sy = int64_t{y - y0} * size.sourceH / size.placeH;
          expected = palette[f.pixels[static_cast<size_t>(sy * size.sourceW + sx)]];
        }
        ASSERT_EQ(target[static_cast<size_t>(y) * pitch + x], expected) << x << "," << y;
      }
    }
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

// The 4:2:0 capture's planes, and where a capture pixel's samples are.
struct Yuv {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kCaptureYuvBytes);
  uint8_t Y(int x, int y) const { return bytes[static_cast<size_t>(y) * kCaptureWidth + x]; }
  uint8_t U(int x, int y) const { return bytes[kLuma + Chroma(x, y)]; }
  uint8_t V(int x, int y) const { return bytes[kLuma + kLuma / 4 + Chroma(x, y)]; }
  static constexpr size_t kLuma = size_t{kCaptureWidth} * kCaptureHeight;
  static size_t Chroma(int x, int y) {
    return static_cast<size_t>(y / 2) * (kCaptureWidth / 2) + static_cast<size_t>(x / 2);
  }
};

Yuv CaptureYuv(const Frame& f) {
  Yuv yuv;
  FrameToCaptureYuv(f, yuv.bytes);
  return yuv;
}

// BT.709 in TV range, worked out in floating point: the reference the fixed
// point of the capture is held to.
struct Levels {
  double y, u, v;
};
Levels Bt709(double r, double g, double b) {
  const double kr = 0.2126, kb = 0.0722, kg = 1 - kr - kb;
  const double luma = (kr * r + kg * g + kb * b) / 255;
  return {16 + 219 * luma, 128 + 224 * (b / 255 - luma) / (2 * (1 - kb)),
          128 + 224 * (r / 255 - luma) / (2 * (1 - kr))};
}

// Every colour the 6-bit DAC can make, 256 to a frame, each pixel showing
// its own palette entry: the four samples of its block are its colour's,
// within one level of BT.709's (the fixed point rounds twice).
TEST(FramePixelsTest, CaptureYuvIsBt709InTvRangeForEveryDacColour) {
  Frame f;
  f.pixels.resize(320 * 200);
  for (size_t i = 0; i < f.pixels.size(); ++i) f.pixels[i] = static_cast<uint8_t>(i * 37);
  for (int first = 0; first < 64 * 64 * 64; first += 256) {
    for (int i = 0; i < 256; ++i) {
      const int colour = first + i;
      f.dac[i * 3] = static_cast<uint8_t>(colour >> 12);
      f.dac[i * 3 + 1] = static_cast<uint8_t>((colour >> 6) & 63);
      f.dac[i * 3 + 2] = static_cast<uint8_t>(colour & 63);
    }
    const Yuv yuv = CaptureYuv(f);
    // Row 0's first 256 pixels show every index (37 is odd); the last row too.
    for (int y : {0, 199}) {
      for (int x = 0; x < 256; ++x) {
        const uint8_t index = f.pixels[y * 320 + x];
        const Levels expected = Bt709(DacTo8Bit(f.dac[index * 3]), DacTo8Bit(f.dac[index * 3 + 1]),
                                      DacTo8Bit(f.dac[index * 3 + 2]));
        const int cx = 2 * x, cy = 2 * y;
        for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
          ASSERT_LE(std::abs(yuv.Y(cx + dx, cy + dy) - expected.y), 1.0)
              << "colour " << first + index << " at " << x << "," << y;
        }
        ASSERT_LE(std::abs(yuv.U(cx, cy) - expected.u), 1.0) << "colour " << first + index;
        ASSERT_LE(std::abs(yuv.V(cx, cy) - expected.v), 1.0) << "colour " << first + index;
      }
    }
  }
}

TEST(FramePixelsTest, CaptureYuvOfNoPictureIsBlack) {
  Frame f;
  f.pixels.clear();
  const Yuv yuv = CaptureYuv(f);
  for (auto [x, y] : {std::pair{0, 0}, {639, 399}, {100, 301}}) {
    EXPECT_EQ(yuv.Y(x, y), 16);
    EXPECT_EQ(yuv.U(x, y), 128);
    EXPECT_EQ(yuv.V(x, y), 128);
  }
}

// The recording hands ffmpeg this conversion in place of its own, so the
// encoder must see the same bytes ffmpeg's scale filter makes of the RGB
// capture: graphics frames with random palettes, and text frames whose 2 x 2
// blocks mix colours, where the chroma's choice of pixels shows.
TEST(FramePixelsTest, CaptureYuvIsWhatFfmpegMakesOfTheRgbCapture) {
  if (testing_support::FindInPath("ffmpeg").empty()) GTEST_SKIP() << "no ffmpeg";
  std::mt19937 random(20240611);
  std::vector<Frame> frames;
  for (int n = 0; n < 24; ++n) {
    Frame f = n % 3 == 2 ? Pattern(720, 400) : Pattern(320, 200);
    for (auto& p : f.pixels) p = static_cast<uint8_t>(random());
    for (auto& c : f.dac) c = static_cast<uint8_t>(random() & 63);
    frames.push_back(std::move(f));
  }
  // A frame of the test pattern's gradients, and one of a single colour.
  frames.push_back(Pattern(320, 200));
  Frame flat = Pattern(320, 200);
  std::fill(flat.pixels.begin(), flat.pixels.end(), 9);
  frames.push_back(std::move(flat));

  kalvero::testing::TempDir dir("kalvero-yuv");
  {
    std::ofstream rgb(dir / "capture.rgb", std::ios::binary);
    std::vector<uint8_t> capture(kCaptureWidth * kCaptureHeight * 3);
    for (const Frame& f : frames) {
      FrameToCaptureRgb(f, capture);
      rgb.write(reinterpret_cast<const char*>(capture.data()), std::ssize(capture));
    }
  }
  testing_support::RunResult converted = testing_support::RunCommand(
      {"ffmpeg", "-v", "error", "-nostdin", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "640x400",
       "-i", "capture.rgb", "-vf",
       "scale=640:400:flags=neighbor:out_color_matrix=bt709:out_range=tv,format=yuv420p", "-f",
       "rawvideo", "capture.yuv"},
      dir, dir);
  ASSERT_EQ(converted.status, 0) << converted.err;
  std::ifstream in(dir / "capture.yuv", std::ios::binary);
  const std::vector<uint8_t> expected{std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>()};
  ASSERT_EQ(expected.size(), frames.size() * kCaptureYuvBytes);
  for (size_t n = 0; n < frames.size(); ++n) {
    const Yuv yuv = CaptureYuv(frames[n]);
    for (size_t i = 0; i < kCaptureYuvBytes; ++i) {
      ASSERT_EQ(yuv.bytes[i], expected[n * kCaptureYuvBytes + i])
          << "frame " << n << " (" << frames[n].width << " wide), byte " << i
          << (i < Yuv::kLuma ? " of Y" : " of U or V");
    }
  }
}

}  // namespace
}  // namespace kalvero::host
