// What the setup's screen relies on in its picture and palette.
#include "artwork/pictures/setup_background.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kalvero::artwork::setup_background {
namespace {

double Brightness(const PaletteBytes& palette, uint8_t index) {
  return 0.30 * palette[3 * index] + 0.59 * palette[3 * index + 1] + 0.11 * palette[3 * index + 2];
}

TEST(SetupBackground, WhiteAndTheFlashingRed) {
  const PaletteBytes& palette = BackgroundPalette();
  EXPECT_EQ(std::vector<uint8_t>(palette.begin() + 3 * 255, palette.end()),
            (std::vector<uint8_t>{63, 63, 63}));
  EXPECT_EQ(std::vector<uint8_t>(palette.begin() + 3 * 58, palette.begin() + 3 * 59),
            (std::vector<uint8_t>{63, 0, 0}));
  EXPECT_LE(*std::max_element(palette.begin(), palette.end()), 63) << "6-bit components";
}

TEST(SetupBackground, RedOnlyInTheSmallMarkNearTheLowerRight) {
  const PictureBytes& picture = BackgroundPicture();
  int count = 0, left = 320, right = -1, top = 200, bottom = -1;
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      if (picture[y * kPictureWidth + x] != kFlashColour) continue;
      ++count;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  EXPECT_EQ(count, 411);
  EXPECT_EQ(left, 206);
  EXPECT_EQ(right, 315);
  EXPECT_EQ(top, 147);
  EXPECT_EQ(bottom, 178);
}

TEST(SetupBackground, LeavesTheSetupsOwnColoursAlone) {
  const PictureBytes& picture = BackgroundPicture();
  for (uint8_t colour : {uint8_t{128}, uint8_t{129}, uint8_t{130}}) {
    EXPECT_EQ(std::count(picture.begin(), picture.end(), colour), 0) << int{colour};
  }
}

TEST(SetupBackground, DarkBehindTheMenusAndTheStatusLine) {
  // The widest menu spans x 40..279, the tallest y 22..177; the status line
  // rows 190..194.  White text needs a ground well under half its brightness;
  // a few single stars do not hurt.
  const PictureBytes& picture = BackgroundPicture();
  const PaletteBytes& palette = BackgroundPalette();
  int pixels = 0;
  int bright = 0;
  double sum = 0;
  auto scan = [&](int x0, int x1, int y0, int y1) {
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const uint8_t index = picture[y * kPictureWidth + x];
        if (index == kFlashColour) continue;
        const double b = Brightness(palette, index);
        ++pixels;
        sum += b;
        if (b >= 0.5 * 63) ++bright;
      }
    }
  };
  scan(40, 279, 22, 177);
  scan(0, 319, 190, 194);
  EXPECT_LT(sum / pixels, 0.25 * 63);
  EXPECT_LT(bright, pixels / 200);
}

// Relative luminance of a 6-bit DAC colour, as contrast ratios are measured.
double Luminance(double r, double g, double b) {
  auto linear = [](double v) {
    const double c = v / 63;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

TEST(BackgroundTest, SkyBehindTheMenusIsDarkAndStarless) {
  // The widest menu spans x 40..279, the tallest y 22..177; the sky and hills
  // end at row 131, where the gridded plain begins.  The cursor is blue
  // (0, 0, 63): against a dusk glow it fell to a contrast of 1.4 to 2.
  const PictureBytes& picture = BackgroundPicture();
  const PaletteBytes& palette = BackgroundPalette();
  auto at = [&](int x, int y) { return picture[y * kPictureWidth + x]; };
  const double cursor = Luminance(0, 0, 63);
  double lowest = 100;
  int stars = 0;
  for (int y = 22; y <= 131; ++y) {
    for (int x = 40; x <= 279; ++x) {
      const uint8_t c = at(x, y);
      const double ground = Luminance(palette[3 * c], palette[3 * c + 1], palette[3 * c + 2]);
      lowest = std::min(lowest, (cursor + 0.05) / (ground + 0.05));
      // A star: one point brighter than everything round it.
      const double b = Brightness(palette, c);
      bool alone = true;
      for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        alone = alone && Brightness(palette, at(x + dx, y + dy)) < b - 4;
      stars += alone ? 1 : 0;
    }
  }
  EXPECT_GE(lowest, 2.1);
  EXPECT_EQ(stars, 0);
}

}  // namespace
}  // namespace kalvero::artwork::setup_background
