#include "parts/emblem/face_shade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace kalvero::parts::emblem {
namespace {

struct P {
  int16_t x, y, z;
};

struct ShadeCase {
  const char* what;
  P a, b, c;
  int16_t light;
};

int16_t Shade(const ShadeCase& s) {
  return FaceShade(s.a.x, s.a.y, s.a.z, s.b.x, s.b.y, s.b.z, s.c.x, s.c.y, s.c.z);
}

// Worked by hand from the rule: A = b - a, B = c - a, c1 = Ay Bz - Az By,
// c2 = Ax Bz - Az Bx, c3 = Ay Bx - Ax By (16-bit), light =
// trunc(10 (0.70710678 c1 - 0.70710678 c3) / len).
const ShadeCase kCases[] = {
    // Normal straight along the light: 10 x 0.70710678 x sqrt 2 is just below 10.
    {"facing the light", {0, 0, 0}, {0, 1, 0}, {-1, 0, 1}, 9},
    {"away from the light", {0, 0, 0}, {0, 1, 0}, {1, 0, -1}, -9},
    {"c1 alone", {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 7},          // c1 = 1
    {"c3 alone", {0, 0, 0}, {0, 1, 0}, {-1, 0, 0}, 7},         // c3 = -1
    {"c2 has no weight", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 0},  // c2 = 1
    // c1 = 1, c3 = 2: -3.16 truncates toward zero, not down.
    {"truncated toward zero", {0, 0, 0}, {0, 1, 0}, {2, 0, 1}, -3},
    {"collinear", {1, 2, 3}, {2, 4, 6}, {3, 6, 9}, 0},
    {"all in one point", {5, 5, 5}, {5, 5, 5}, {5, 5, 5}, 0},
    // Ay Bz = 200 x 200 = 40000 keeps 16 bits: -25536, so the normal flips.
    {"product wraps", {0, 0, 0}, {0, 200, 0}, {0, 0, 200}, -7},
    // Ay = 30000 - (-30000) keeps 16 bits: -5536.
    {"difference wraps", {0, -30000, 0}, {0, 30000, 0}, {0, -30000, 1}, -7},
    // c1 = c2 = -32768, c3 = 32767: the squares sum past 2^31.
    {"sum past 2^31", {0, 0, 0}, {1, 1, 0}, {32767, 0, -32768}, -8},
};

TEST(FaceShadeTest, TableOfCases) {
  for (const ShadeCase& s : kCases) EXPECT_EQ(Shade(s), s.light) << s.what;
}

// The rule once more, straight from its words, with the 16-bit wraps written out.
int16_t ReferenceShade(const P& p1, const P& p2, const P& p3) {
  auto w = [](int64_t v) { return static_cast<int64_t>(static_cast<int16_t>(v & 0xFFFF)); };
  const int64_t ax = w(p2.x - p1.x), ay = w(p2.y - p1.y), az = w(p2.z - p1.z);
  const int64_t bx = w(p3.x - p1.x), by = w(p3.y - p1.y), bz = w(p3.z - p1.z);
  const int64_t c1 = w(w(ay * bz) - w(az * by));
  const int64_t c2 = w(w(ax * bz) - w(az * bx));
  const int64_t c3 = w(w(ay * bx) - w(ax * by));
  const double len = std::sqrt(static_cast<double>(c1 * c1 + c2 * c2 + c3 * c3));
  if (len == 0) return 0;
  const double n1 = static_cast<double>(c1) / len, n2 = static_cast<double>(c2) / len,
               n3 = static_cast<double>(c3) / len;
  return static_cast<int16_t>(std::trunc(10 * (0.70710678 * n1 + 0 * n2 - 0.70710678 * n3)));
}

TEST(FaceShadeTest, AgreesWithTheRuleOverRotatedEmblemSizedAndWildPoints) {
  std::mt19937 gen(5);
  for (const int range : {30, 600, 32767}) {
    std::uniform_int_distribution<int> d(-range, range);
    for (int i = 0; i < 3000; ++i) {
      const P a{static_cast<int16_t>(d(gen)), static_cast<int16_t>(d(gen)),
                static_cast<int16_t>(d(gen))};
      const P b{static_cast<int16_t>(d(gen)), static_cast<int16_t>(d(gen)),
                static_cast<int16_t>(d(gen))};
      const P c{static_cast<int16_t>(d(gen)), static_cast<int16_t>(d(gen)),
                static_cast<int16_t>(d(gen))};
      const int16_t got = FaceShade(a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z);
      ASSERT_EQ(got, ReferenceShade(a, b, c)) << "range " << range << " case " << i;
      ASSERT_GE(got, -10);
      ASSERT_LE(got, 10);
    }
  }
}

}  // namespace
}  // namespace kalvero::parts::emblem
