#pragma once
// The star tunnel written again from its description, over four plain plane
// arrays: the expected values of the tunnel's tests.
#include <array>
#include <cstdint>
#include <memory>

#include "runtime/geometry/random.h"

namespace kalvero::testing {

// One multiplication by a sine of 0 degrees' cosine (255), shifted right by 8
// with the sign (rounding toward minus infinity).
inline int16_t ByCos0(int16_t v) {
  return static_cast<int16_t>((255 * v) >> 8);
}

struct ReferencePoint {
  int16_t sx = 0, sy = 0;
  friend bool operator==(const ReferencePoint&, const ReferencePoint&) = default;
};

// Rotation with every angle 0 and projection: focal length 350, centre
// (160, 100), tz -130; the model words count as signed bytes.
inline ReferencePoint ReferenceProject(int16_t px, int16_t py, int16_t age, int16_t tx,
                                       int16_t ty) {
  const auto x = static_cast<int16_t>(static_cast<int8_t>(px & 0xFF));
  const auto y = static_cast<int16_t>(static_cast<int8_t>(py & 0xFF));
  const auto z = static_cast<int16_t>(static_cast<int8_t>(age & 0xFF));
  const auto X = static_cast<int16_t>(ByCos0(ByCos0(x)) + tx);
  const auto Y = static_cast<int16_t>(ByCos0(ByCos0(y)) + ty);
  const auto Z = static_cast<int16_t>(ByCos0(ByCos0(z)) - 130);
  return {static_cast<int16_t>(int32_t{X} * 350 / Z + 160),
          static_cast<int16_t>(350 * int32_t{Y} / Z + 100)};
}

class ReferenceTunnel {
 public:
  struct Star {
    int16_t px = 0, py = 0, age = 0;
    friend bool operator==(const Star&, const Star&) = default;
  };
  using Planes = std::array<std::array<uint8_t, 65536>, 4>;

  explicit ReferenceTunnel(runtime::RandomGenerator random) : random_(random) {}

  void StartUp() {
    for (Star& s : stars) Reset(s);
    direction = static_cast<int>(random_.Random(8)) + 1;
  }
  void Prime() {
    for (size_t i = 0; i < stars.size(); ++i) {
      screen[i] = ReferenceProject(stars[i].px, stars[i].py, stars[i].age, tx, ty);
    }
  }
  void Pass(uint16_t start, bool erase) {
    for (size_t i = 0; i < stars.size(); ++i) {
      Star& s = stars[i];
      screen[i] = ReferenceProject(s.px, s.py, s.age, tx, ty);
      const int x = screen[i].sx, y = screen[i].sy;
      if (x < 0 || x >= 320 || y < 0 || y >= 200 || s.age >= 100) {
        Reset(s);
        continue;
      }
      uint8_t& pixel = (*planes)[x % 4][static_cast<uint16_t>(start + 80 * y + x / 4)];
      if (erase) {
        if (pixel >= 128 && pixel <= 144) pixel = 0;
      } else if (pixel == 0 || pixel == 10) {
        pixel = static_cast<uint8_t>(144 - s.age / 8);
      }
    }
  }
  void Advance() {
    for (Star& s : stars) ++s.age;
    // Direction: the x step and y step, each only while the limit allows.
    static constexpr int kDx[9] = {0, 1, 1, 0, -1, -1, -1, 0, 1};
    static constexpr int kDy[9] = {0, 0, 1, 1, 1, 0, -1, -1, -1};
    const int dx = kDx[direction], dy = kDy[direction];
    const bool xFree = dx == 0 || (dx > 0 ? tx < 90 : tx > -90);
    const bool yFree = dy == 0 || (dy > 0 ? ty < 90 : ty > -90);
    if (xFree && yFree) {
      tx = static_cast<int16_t>(tx + dx);
      ty = static_cast<int16_t>(ty + dy);
    } else {
      direction = static_cast<int>(random_.Random(8)) + 1;
    }
  }
  // Pixel (x, y) of the unchained screen showing `start`.
  uint8_t Shown(uint16_t start, int x, int y) const {
    return (*planes)[x % 4][static_cast<uint16_t>(start + 80 * y + x / 4)];
  }

  std::array<Star, 99> stars{};
  std::array<ReferencePoint, 99> screen{};
  int16_t tx = 0, ty = 0;
  int direction = 0;
  std::unique_ptr<Planes> planes = std::make_unique<Planes>();
  runtime::RandomGenerator& random() { return random_; }

 private:
  void Reset(Star& s) {
    s.px = static_cast<int16_t>(random_.Random(500) - 250);
    s.py = static_cast<int16_t>(random_.Random(500) - 250);
    s.age = 1;
  }
  runtime::RandomGenerator random_;
};

}  // namespace kalvero::testing
