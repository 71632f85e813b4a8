// The software centres' screenshot: each pixel of the program's own a 5 x 6
// block, nothing blended.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/png_file.h"
#include "tests/host/run_kalvero.h"
#include "tests/support/png_reader.h"
#include "tests/support/temp_dir.h"

namespace kalvero {
namespace {

using host::testing_support::ReadPng;
using host::testing_support::RunCommand;

TEST(ScaleScreenshotTest, EachPixelBecomesAFiveBySixBlock) {
  kalvero::testing::TempDir dir{"kalvero-screenshot"};
  // 3 x 2 pixels, each its own colour.
  const std::vector<std::uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF,
                                              0x102030, 0xFFFFFF, 0x000000};
  std::vector<std::uint8_t> rgb;
  for (std::uint32_t c : colours) {
    rgb.insert(rgb.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                           static_cast<std::uint8_t>(c)});
  }
  std::string error;
  ASSERT_TRUE(png::WritePngFile(dir / "in.png", 3, 2, png::Colour::kRgb, rgb, &error)) << error;
  auto run = RunCommand(
      {KALVERO_SCALE_SCREENSHOT, (dir / "in.png").string(), (dir / "out.png").string()}, dir, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  auto out = ReadPng(dir / "out.png");
  ASSERT_TRUE(out);
  ASSERT_EQ(out->width, 15);
  ASSERT_EQ(out->height, 12);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 15; ++x) {
      EXPECT_EQ(out->At(x, y), colours[static_cast<size_t>(y / 6 * 3 + x / 5)]) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace kalvero
