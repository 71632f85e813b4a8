/*
 * Computes the fixed pattern from which the plasma frames are summed, using integer table lookups
 * for sine, cosine and square root. The tables are built on first use and then shared by later
 * calls. For each pixel the distance from the top left corner drives a sine and the column drives
 * a cosine; their sum is stored as one byte.
 */
#include "parts/plasma/plasma_pattern.h"

#include <cassert>
#include <cmath>
#include <numbers>

namespace kalvero::parts::plasma {

const std::array<int16_t, 451>& PlasmaSineTable() {
  static const std::array<int16_t, 451> table = [] {
    std::array<int16_t, 451> t{};
    for (size_t i = 0; i < t.size(); ++i) {
      const double radians = static_cast<double>(i) * std::numbers::pi / 180.0;
      t[i] = static_cast<int16_t>(std::lround(256.0 * std::sin(radians)));
    }
    return t;
  }();
  return table;
}

const std::array<uint32_t, 401>& SquareTable() {
  static const std::array<uint32_t, 401> table = [] {
    // 400 * 400 = 160000 does not fit in 16 bits, hence the wider entries.
    std::array<uint32_t, 401> t{};
    for (uint32_t i = 0; i < t.size(); ++i) t[i] = i * i;
    return t;
  }();
  return table;
}

int16_t PlasmaSin(int16_t a) {
  assert(a >= 0);
  return PlasmaSineTable()[static_cast<size_t>(a % 360)];
}

int16_t PlasmaCos(int16_t a) {
  assert(a >= 0 && a <= 360);
  return PlasmaSineTable()[static_cast<size_t>(a + 90)];
}

int16_t SquareRoot(uint32_t v) {
  const auto& squares = SquareTable();
  int16_t lo = 0;
  int16_t hi = 400;
  // Keeps lo * lo <= v < hi * hi. Once the bounds are neighbours, mid equals lo, the rounded-down
  // root: for 10 the search closes in on 3 and 4 and returns 3.
  for (;;) {
    const auto mid = static_cast<int16_t>((lo + hi) / 2);
    if (squares[static_cast<size_t>(mid)] == v) return mid;
    if (lo + 1 == hi) return mid;
    if (squares[static_cast<size_t>(mid)] > v) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
}

uint8_t PlasmaPatternValue(int16_t x, int16_t y) {
  // At most 319 * 319 + 199 * 199 = 141362, within the root table's range.
  const auto squared = static_cast<uint32_t>(x * x + y * y);
  const int16_t r = SquareRoot(squared);
  const auto rings = static_cast<int16_t>(PlasmaSin(static_cast<int16_t>(4 * r)) >> 2);
  const auto waves = static_cast<int16_t>(PlasmaCos(x) >> 1);
  // Rings span -64..64 and waves -128..128; the cast wraps the sum into a byte. At (0, 0) that is
  // 0 + 128 = 128, at (180, 0) it is 0 - 128, also stored as 128.
  return static_cast<uint8_t>(rings + waves);
}

void BuildPlasmaPattern(SegmentView pattern) {
  uint16_t at = 0;
  for (int16_t y = 0; y < kPatternHeight; ++y) {
    for (int16_t x = 0; x < kPatternWidth; ++x) pattern.Set(at++, PlasmaPatternValue(x, y));
  }
}

}  // namespace kalvero::parts::plasma
