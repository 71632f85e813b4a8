#include "parts/title/lightning.h"

#include <algorithm>

#include "runtime/geometry/random.h"
#include "runtime/screen/video.h"

namespace kalvero::parts::title {

namespace {

constexpr int16_t kLastColumn = 319;
constexpr int16_t kLastRow = 199;

struct Bolt {
  runtime::Video& video;
  uint8_t glow, core;

  // A glow line whose end leaves the screen is not drawn at all.
  void Segment(int16_t x1, int16_t y1, int16_t x2, int16_t y2) const {
    video.DrawLine(static_cast<int16_t>(x1 + 1), y1, static_cast<int16_t>(x2 + 1), y2, glow);
    video.DrawLine(static_cast<int16_t>(x1 - 1), y1, static_cast<int16_t>(x2 - 1), y2, glow);
    video.DrawLine(x1, y1, x2, y2, core);
  }
};

bool OffScreen(int16_t x, int16_t y) {
  return x < 0 || x > kLastColumn || y < 0 || y > kLastRow;
}

// Up to `count` segments sideways and up or down from (x, y); at least one,
// and none after one that ends off the screen.
void Branch(const Bolt& bolt, runtime::RandomGenerator& random, int16_t x, int16_t y) {
  const uint16_t count = random.Random(15);
  const bool rightwards = random.Random(2) == 0;
  uint16_t drawn = 0;
  bool off = false;
  do {
    const auto step = static_cast<int16_t>(random.Random(10));
    const auto nx = static_cast<int16_t>(rightwards ? x + step : x - step);
    const auto ny = static_cast<int16_t>(y + static_cast<int16_t>(random.Random(15)) - 7);
    off = OffScreen(nx, ny);
    bolt.Segment(x, y, nx, ny);
    x = nx;
    y = ny;
    ++drawn;
  } while (!off && drawn < count);
}

}  // namespace

void Lightning(runtime::Video& video, runtime::RandomGenerator& random, int16_t x, int16_t y,
               int16_t yEnd, uint8_t glowColour, uint8_t coreColour) {
  const Bolt bolt{video, glowColour, coreColour};
  // Rows are clamped to the screen: a yEnd below it ends at the last row
  // instead of never.
  const int16_t end = std::min(yEnd, kLastRow);
  do {
    auto nx = static_cast<int16_t>(x + static_cast<int16_t>(random.Random(10)) - 5);
    auto ny = static_cast<int16_t>(y + static_cast<int16_t>(random.Random(15)));
    nx = std::clamp<int16_t>(nx, 0, kLastColumn);
    ny = std::min(ny, kLastRow);
    bolt.Segment(x, y, nx, ny);
    if (random.Random(5) == 0) Branch(bolt, random, x, y);
    x = nx;
    y = ny;
  } while (y < end);
}

}  // namespace kalvero::parts::title
