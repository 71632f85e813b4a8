#include <gtest/gtest.h>

#include <cstdlib>

#include "host/frame_pixels.h"
#include "host/window.h"

namespace kalvero::host {
namespace {

// The window's drawing, on SDL's dummy video driver (a plain surface).
class WindowSurfaceTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    ASSERT_TRUE(window_.Open(Aspect::kFourThree, false, &error)) << error;
  }

  static Frame Filled(int w, int h, uint8_t index, std::array<uint8_t, 3> rgb) {
    Frame f;
    f.width = w;
    f.height = h;
    f.pixels.assign(static_cast<size_t>(w) * h, index);
    std::copy(rgb.begin(), rgb.end(), f.dac.begin() + index * 3);
    return f;
  }

  // What the window's surface holds, as 0xRRGGBB words.
  static std::vector<uint32_t> SurfaceOf(const Window& window) {
    SDL_Surface* s = SDL_GetWindowSurface(window.handle());
    std::vector<uint32_t> rgb;
    for (int y = 0; y < s->h; ++y) {
      for (int x = 0; x < s->w; ++x) {
        Uint8 r, g, b;
        SDL_GetRGB(static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x], s->format, &r, &g,
                   &b);
        rgb.push_back(static_cast<uint32_t>(r << 16 | g << 8 | b));
      }
    }
    return rgb;
  }
  std::vector<uint32_t> Surface() { return SurfaceOf(window_); }

  // What a window that only ever showed `frame` holds.
  static std::vector<uint32_t> FreshDrawing(const Frame& frame,
                                            Aspect aspect = Aspect::kFourThree) {
    Window fresh;
    std::string error;
    EXPECT_TRUE(fresh.Open(aspect, false, &error)) << error;
    fresh.Show(frame);
    return SurfaceOf(fresh);
  }

  Window window_;
};

TEST_F(WindowSurfaceTest, ChangedRowsAndPalettesDrawAsAFreshWindowWould) {
  Frame first = Filled(320, 200, 7, {63, 63, 63});
  window_.Show(first);
  Frame rows = first;
  rows.dac[9 * 3] = 63;
  for (int x = 0; x < 320; ++x) rows.pixels[57 * 320 + x] = 9;
  for (int x = 100; x < 110; ++x) rows.pixels[199 * 320 + x] = 9;
  window_.Show(rows);
  EXPECT_EQ(Surface(), FreshDrawing(rows));
  // Same pixels, another colour for them.
  Frame fade = rows;
  fade.dac[7 * 3 + 1] = 10;
  window_.Show(fade);
  EXPECT_EQ(Surface(), FreshDrawing(fade));
}

TEST_F(WindowSurfaceTest, AnotherModeClearsWhatThePictureNoLongerCovers) {
  // Square pixels: the 960 x 600 window is filled by 320 x 200, not by 720 x 400.
  Window square;
  std::string error;
  ASSERT_TRUE(square.Open(Aspect::kSquare, false, &error)) << error;
  square.Show(Filled(320, 200, 15, {63, 63, 63}));
  Frame text = Filled(720, 400, 0, {0, 0, 0});
  text.pixels[0] = 7;
  text.dac[7 * 3] = 42;
  square.Show(text);
  std::vector<uint32_t> surface = SurfaceOf(square);
  EXPECT_EQ(surface, FreshDrawing(text, Aspect::kSquare));
  // Text mode at 720 x 400 in the middle: the rest is black.
  ASSERT_EQ(surface.size(), 960u * 600u);
  EXPECT_EQ(surface[0], 0u);
  EXPECT_EQ(surface.back(), 0u);
}

}  // namespace
}  // namespace kalvero::host
