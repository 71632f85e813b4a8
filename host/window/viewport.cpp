#include "host/window/viewport.h"

#include <algorithm>

namespace kalvero::host {

namespace {
constexpr int kStartScale = 3;
}

Rect PlacePicture(int pictureW, int pictureH, int windowW, int windowH, Aspect aspect) {
  if (pictureW <= 0 || pictureH <= 0 || windowW <= 0 || windowH <= 0) return {};
  // Shown shape in units: 4 x 3, or the picture's own.
  long unitW = aspect == Aspect::kFourThree ? 4 : pictureW;
  long unitH = aspect == Aspect::kFourThree ? 3 : pictureH;
  // Largest rectangle of that shape inside the window.
  long h = std::min<long>(windowH, windowW * unitH / unitW);
  // Whole multiples of the rows, but only when every column still gets a
  // pixel: 720 x 400 at one row a row is 533 wide at 4:3.
  if (h >= pictureH) {
    long whole = h - h % pictureH;
    if (whole * unitW / unitH >= pictureW) h = whole;
  }
  long w = h * unitW / unitH;
  if (w < 1 || h < 1) return {};
  return {static_cast<int>((windowW - w) / 2), static_cast<int>((windowH - h) / 2),
          static_cast<int>(w), static_cast<int>(h)};
}

void DefaultWindowSize(Aspect aspect, int& w, int& h) {
  h = 200 * kStartScale;
  w = aspect == Aspect::kFourThree ? h * 4 / 3 : 320 * kStartScale;
}

}  // namespace kalvero::host
