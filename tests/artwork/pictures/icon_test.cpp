// The icon against the title logo as the show stores it: drawn in the logo's
// own colours, its corners rounded off, at every size.
#include "artwork/pictures/icon.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "artwork/pictures/picture_codec.h"

namespace kalvero::artwork {
namespace {

using Rgb = std::uint32_t;

// The colours the stored title logo shows: its letters and its floor.
std::set<Rgb> LogoColours() {
  std::ifstream in(std::filesystem::path(KALVERO_PICTURES_DIR) / "title_logo.bin",
                   std::ios::binary);
  const std::vector<std::uint8_t> blob{std::istreambuf_iterator<char>(in),
                                       std::istreambuf_iterator<char>()};
  auto decoded = DecodePicture(blob);
  EXPECT_TRUE(decoded);
  std::set<Rgb> colours;
  if (!decoded) return colours;
  for (std::uint8_t entry : decoded->picture.pixels) {
    const auto* rgb = &decoded->picture.palette[static_cast<std::size_t>(entry) * 3];
    colours.insert(static_cast<Rgb>(rgb[0] << 16 | rgb[1] << 8 | rgb[2]));
  }
  return colours;
}

TEST(IconTest, EachSizeIsInTheLogosColoursWithRoundedCorners) {
  const std::set<Rgb> logo = LogoColours();
  ASSERT_FALSE(logo.empty());
  for (int size : {16, 32, 256}) {
    const std::vector<std::uint8_t> icon = DrawIcon(size);
    ASSERT_EQ(icon.size(), static_cast<std::size_t>(size) * size * 4) << size;
    auto at = [&](int x, int y) { return &icon[(static_cast<std::size_t>(y) * size + x) * 4]; };
    auto rgb = [&](int x, int y) {
      const std::uint8_t* p = at(x, y);
      return static_cast<Rgb>(p[0] << 16 | p[1] << 8 | p[2]);
    };
    // The corners round off: their pixels mostly clear, the middle covered.
    for (auto [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}}) {
      EXPECT_LT(at(x, y)[3], 128) << size << " corner " << x << "," << y;
    }
    EXPECT_EQ(at(size / 2, size / 2)[3], 255) << size;
    // Away from the edges, where a pixel and its neighbours agree, it is one
    // of the logo's colours; the chrome shows several bands.
    std::set<Rgb> inside;
    for (int y = 1; y + 1 < size; ++y) {
      for (int x = 1; x + 1 < size; ++x) {
        if (at(x, y)[3] != 255) continue;
        bool flat = true;
        for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
          flat = flat && at(x + dx, y + dy)[3] == 255 && rgb(x + dx, y + dy) == rgb(x, y);
        }
        if (!flat) continue;
        EXPECT_TRUE(logo.count(rgb(x, y))) << size << " at " << x << "," << y;
        inside.insert(rgb(x, y));
      }
    }
    // At full size the floor and all four shades of the chrome.
    if (size == 256) {
      EXPECT_EQ(inside.size(), 5u);
    }
  }
}

TEST(IconTest, ScalableIconIsInTheLogosColours) {
  const std::set<Rgb> logo = LogoColours();
  const std::string svg = IconSvg();
  EXPECT_EQ(svg.rfind("<svg ", 0), 0u);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  // Every "#rrggbb" in it.
  int colours = 0;
  for (size_t at = svg.find('#'); at != std::string::npos; at = svg.find('#', at + 1)) {
    const std::string hex = svg.substr(at + 1, 6);
    if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdef") != std::string::npos) continue;
    ++colours;
    EXPECT_TRUE(logo.count(static_cast<Rgb>(std::stoul(hex, nullptr, 16)))) << hex;
  }
  EXPECT_GE(colours, 5);
}

}  // namespace
}  // namespace kalvero::artwork
