#pragma once
#include <cstdint>

namespace kalvero::parts::landscape {

// Sine and cosine of a whole number of degrees.  Exact where the value is a
// half or a whole, so that rounding a half goes away from zero as it should
// and -h moves the camera exactly as 360 - h.
double SinDegrees(int32_t degrees);
double CosDegrees(int32_t degrees);

// v rounded to the nearest integer, halves away from zero.
int16_t RoundHalfAway(double v);

}  // namespace kalvero::parts::landscape
