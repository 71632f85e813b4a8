/*
 * Folds each angle into 0 to 90 degrees and keeps the sign apart, so mirrored angles give results
 * of exactly equal size.
 */
#include "parts/landscape/degrees.h"

#include <cmath>
#include <numbers>

namespace kalvero::parts::landscape {

double SinDegrees(int32_t degrees) {
  int32_t a = degrees % 360;
  if (a < 0) a += 360;
  double sign = 1.0;
  if (a >= 180) {
    a -= 180;
    sign = -1.0;
  }
  // 210 has become 30 with sign -1 and gives -0.5; 150 becomes 30 here.
  if (a > 90) a = 180 - a;
  // sin(pi / 6) in doubles is just below one half.
  if (a == 30) return sign * 0.5;
  return sign * std::sin(static_cast<double>(a) * std::numbers::pi / 180.0);
}

double CosDegrees(int32_t degrees) {
  return SinDegrees(degrees + 90);
}

int16_t RoundHalfAway(double v) {
  return static_cast<int16_t>(std::lround(v));
}

}  // namespace kalvero::parts::landscape
