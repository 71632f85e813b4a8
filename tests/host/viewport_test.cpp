#include "host/window/viewport.h"

#include <gtest/gtest.h>

namespace kalvero::host {
namespace {

TEST(ViewportTest, PicturesAreCentredAtTheirAspect) {
  struct Case {
    int pictureW, pictureH, windowW, windowH;
    Aspect aspect;
    Rect expected;
  };
  const Case cases[] = {
      // 4:3 with whole multiples of the rows.
      {320, 200, 800, 600, Aspect::kFourThree, {0, 0, 800, 600}},
      {320, 200, 1024, 768, Aspect::kFourThree, {112, 84, 800, 600}},
      {320, 200, 1920, 1080, Aspect::kFourThree, {293, 40, 1333, 1000}},
      {320, 200, 2000, 400, Aspect::kFourThree, {733, 0, 533, 400}},
      {720, 400, 1600, 1200, Aspect::kFourThree, {0, 0, 1600, 1200}},
      {720, 400, 1920, 1080, Aspect::kFourThree, {427, 140, 1066, 800}},
      // Text mode where whole rows would drop columns: the window filled at 4:3.
      {720, 400, 800, 600, Aspect::kFourThree, {0, 0, 800, 600}},
      {720, 400, 1000, 700, Aspect::kFourThree, {33, 0, 933, 700}},
      // Square pixels: whole multiples both ways.
      {320, 200, 960, 600, Aspect::kSquare, {0, 0, 960, 600}},
      {320, 200, 1000, 700, Aspect::kSquare, {20, 50, 960, 600}},
      {720, 400, 1500, 900, Aspect::kSquare, {30, 50, 1440, 800}},
      // Smaller than one copy: shrunk to fit, still at the aspect.
      {320, 200, 200, 300, Aspect::kFourThree, {0, 75, 200, 150}},
      {320, 200, 160, 160, Aspect::kSquare, {0, 30, 160, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.pictureW << "x" << c.pictureH << " in " << c.windowW << "x" << c.windowH);
    Rect r = PlacePicture(c.pictureW, c.pictureH, c.windowW, c.windowH, c.aspect);
    EXPECT_EQ(r, c.expected);
  }
}

TEST(ViewportTest, NothingToPlaceInAnEmptyWindow) {
  EXPECT_EQ(PlacePicture(320, 200, 0, 600, Aspect::kFourThree), Rect{});
  EXPECT_EQ(PlacePicture(0, 0, 800, 600, Aspect::kSquare), Rect{});
}

}  // namespace
}  // namespace kalvero::host
