#include <gtest/gtest.h>

#include <cstdlib>

#include "host/window/frame_pixels.h"
#include "host/window/window.h"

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

 public:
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

 protected:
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

// A picture where every pixel tells where it is: a wrong row or column shows.
Frame Pattern(int w, int h, int seed) {
  Frame f;
  f.width = w;
  f.height = h;
  f.pixels.resize(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      f.pixels[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(x * 7 + y * 13 + seed);
  }
  for (int i = 0; i < 256; ++i) {
    f.dac[i * 3] = static_cast<uint8_t>(i & 63);
    f.dac[i * 3 + 1] = static_cast<uint8_t>((i >> 2) & 63);
    f.dac[i * 3 + 2] = static_cast<uint8_t>((i * 5 + seed) & 63);
  }
  return f;
}

// The two ways a window draws: scaled by us into its surface, or by SDL's
// renderer (here its software one, which draws into the same surface).
struct Drawing {
  const char* name;
  const char* renderer;  // SDL_RENDER_DRIVER, or null for our own scaling
};
const Drawing kDrawings[] = {{"our scaling", nullptr}, {"SDL's renderer", "software"}};

class WindowDrawingTest : public testing::Test {
 protected:
  void SetUp() override { setenv("SDL_VIDEODRIVER", "dummy", 1); }
  void TearDown() override { unsetenv("SDL_RENDER_DRIVER"); }

  static void Choose(const Drawing& drawing) {
    if (drawing.renderer) {
      setenv("SDL_RENDER_DRIVER", drawing.renderer, 1);
    } else {
      unsetenv("SDL_RENDER_DRIVER");
    }
  }
};

TEST_F(WindowDrawingTest, AnUnchangedPictureIsSentAgainOnlyWhenTheWindowLostIt) {
  for (const Drawing& drawing : kDrawings) {
    SCOPED_TRACE(drawing.name);
    Choose(drawing);
    Window window;
    std::string error;
    ASSERT_TRUE(window.Open(Aspect::kFourThree, false, &error)) << error;
    EXPECT_EQ(window.rendererName(), drawing.renderer ? drawing.renderer : "");
    Frame frame = Pattern(320, 200, 0);
    window.Show(frame);
    EXPECT_EQ(window.pictureUpdates(), 1u);
    Frame later = frame;
    later.time += 1000;
    later.number += 1;
    window.Show(later);
    EXPECT_EQ(window.pictureUpdates(), 1u) << "the same picture at a later frame";
    later.pixels[199 * 320 + 5] ^= 1;
    window.Show(later);
    EXPECT_EQ(window.pictureUpdates(), 2u) << "one pixel changed";
    later.dac[0] ^= 1;
    window.Show(later);
    EXPECT_EQ(window.pictureUpdates(), 3u) << "one colour changed";
    window.Show(later);
    EXPECT_EQ(window.pictureUpdates(), 3u);
    // Uncovered, the window has lost it: the same picture is sent again.
    EXPECT_FALSE(window.damaged());
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&exposed);
    window.PollEvents({});
    EXPECT_TRUE(window.damaged());
    window.Show(later);
    EXPECT_EQ(window.pictureUpdates(), 4u);
    EXPECT_FALSE(window.damaged());
  }
}

// Square pixels in a 960 x 600 window scale 320 x 200 by exactly three and
// show 720 x 400 as it is, where every nearest-neighbour scaling agrees: the
// renderer's window is pixel for pixel what our own scaling draws, through
// changed rows, colours, another mode, the pause sign, a memory view with a
// mark over it and the study view's side.
TEST_F(WindowDrawingTest, TheRendererShowsWhatOurOwnScalingShows) {
  std::vector<std::vector<uint32_t>> shown[2];
  for (size_t d = 0; d < 2; ++d) {
    SCOPED_TRACE(kDrawings[d].name);
    Choose(kDrawings[d]);
    Window window;
    std::string error;
    ASSERT_TRUE(window.Open(Aspect::kSquare, false, &error)) << error;
    auto take = [&] { shown[d].push_back(WindowSurfaceTest::SurfaceOf(window)); };
    Frame picture = Pattern(320, 200, 1);
    window.Show(picture);
    take();
    for (int x = 0; x < 320; ++x) picture.pixels[120 * 320 + x] = 3;
    window.Show(picture);
    take();
    picture.dac[3 * 3 + 1] = 40;
    window.Show(picture);
    take();
    window.ShowPaused(picture);
    take();
    window.Show(Pattern(720, 400, 2));
    take();
    window.Show(picture);
    take();
    // The study view: a side of its own, a memory picture with a mark.
    window.SetSideWidth(100);
    window.ShowWhole(Pattern(320, 160, 3));
    SDL_Surface* canvas = window.Canvas();
    ASSERT_NE(canvas, nullptr);
    ASSERT_EQ(canvas->format->BytesPerPixel, 4);
    std::vector<SDL_Rect> painted = {{canvas->w - 100, 0, 100, canvas->h}, {100, 100, 50, 2}};
    SDL_FillRect(canvas, &painted[0], SDL_MapRGB(canvas->format, 20, 30, 40));
    SDL_FillRect(canvas, &painted[1], SDL_MapRGB(canvas->format, 255, 255, 0));
    window.PresentCanvas(painted);
    take();
    // The picture drawn whole again takes the mark with it, not the side.
    window.ShowWhole(Pattern(320, 160, 4));
    take();
    // The side closed: the picture alone again.
    window.SetSideWidth(0);
    window.Show(picture);
    take();
  }
  ASSERT_EQ(shown[0].size(), shown[1].size());
  for (size_t i = 0; i < shown[0].size(); ++i) {
    EXPECT_TRUE(shown[0][i] == shown[1][i]) << "picture " << i;
  }
}

}  // namespace
}  // namespace kalvero::host
