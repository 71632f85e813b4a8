#include "runtime/geometry/geometry.h"

#include <cmath>
#include <numbers>

#include "platform/dos.h"
#include "platform/machine.h"

namespace kalvero::runtime {

namespace {

// A 16-bit signed product of which only the low 16 bits count, shifted right
// arithmetically by 8.
int16_t MulShift(int16_t a, int16_t b) {
  return static_cast<int16_t>(static_cast<int16_t>(a * b) >> 8);
}

int16_t Add(int16_t a, int16_t b) {
  return static_cast<int16_t>(a + b);
}
int16_t Sub(int16_t a, int16_t b) {
  return static_cast<int16_t>(a - b);
}

// The pose offset added and 360 subtracted once when the sum, compared
// unsigned, is 360 or more.
uint16_t WrapAngle(int16_t angle, int16_t offset) {
  auto a = static_cast<uint16_t>(angle + offset);
  if (a >= 360) a = static_cast<uint16_t>(a - 360);
  return a;
}

}  // namespace

Geometry::Geometry(Machine& pc) : pc_(pc) {
  BuildSineTable();
}

void Geometry::BuildSineTable() {
  for (size_t i = 0; i < kSineEntries; ++i) {
    const double value = std::sin(static_cast<double>(i) * std::numbers::pi / 180.0) * 255.0;
    sineTable[i] = static_cast<int16_t>(std::lround(value));  // halves away from zero
  }
}

int16_t Geometry::SineOf(uint16_t index) const {
  if (index >= kSineEntries) pc_.dos().RunError(run_error::kRangeCheck);
  return sineTable[index];
}

int16_t AngleAdd(int8_t step, int16_t angle) {
  auto sum = static_cast<int16_t>(angle + step);
  if (sum >= 360) sum = static_cast<int16_t>(sum - 360);
  if (sum < 0) sum = static_cast<int16_t>(sum + 360);
  return sum;
}

void Geometry::RotatePoint(int16_t x, int16_t y, int16_t z, int16_t yaw, int16_t pitch,
                           int16_t roll, int16_t tx, int16_t ty, int16_t tz, int16_t& X, int16_t& Y,
                           int16_t& Z) const {
  // Model coordinates are signed bytes carried in words.
  const int16_t px = static_cast<int8_t>(x);
  const int16_t py = static_cast<int8_t>(y);
  const int16_t pz = static_cast<int8_t>(z);
  const uint16_t yawIndex = WrapAngle(yaw, poseOffset[0]);
  const uint16_t pitchIndex = WrapAngle(pitch, poseOffset[1]);
  const uint16_t rollIndex = WrapAngle(roll, poseOffset[2]);
  tx = Add(tx, poseOffset[3]);
  ty = Add(ty, poseOffset[4]);
  tz = Add(tz, poseOffset[5]);

  const int16_t sy = SineOf(yawIndex), cy = SineOf(static_cast<uint16_t>(yawIndex + 90));
  const int16_t sp = SineOf(pitchIndex), cp = SineOf(static_cast<uint16_t>(pitchIndex + 90));
  const int16_t sr = SineOf(rollIndex), cr = SineOf(static_cast<uint16_t>(rollIndex + 90));

  // Yaw in the x-z plane, then roll in x-y, then pitch in y-z; translation last.
  const int16_t e = Sub(MulShift(cy, px), MulShift(sy, pz));
  const int16_t zt = Add(MulShift(cy, pz), MulShift(sy, px));
  X = Add(Add(MulShift(cr, e), MulShift(sr, py)), tx);
  const int16_t yt = Sub(MulShift(cr, py), MulShift(sr, e));
  Y = Add(Add(MulShift(sp, zt), MulShift(cp, yt)), ty);
  Z = Add(Sub(MulShift(cp, zt), MulShift(sp, yt)), tz);
}

void Geometry::ProjectPoint(int16_t X, int16_t Y, int16_t Z, int16_t& screenX,
                            int16_t& screenY) const {
  // 32-bit products divided 32 by 16 bits: a zero divisor or a quotient that
  // does not fit in 16 bits raises the divide error.
  auto divide = [&](int32_t dividend) {
    if (Z == 0) pc_.dos().RunError(run_error::kDivisionByZero);
    const int32_t quotient = dividend / Z;
    if (quotient < INT16_MIN || quotient > INT16_MAX)
      pc_.dos().RunError(run_error::kDivisionByZero);
    return static_cast<int16_t>(quotient);
  };
  screenX = Add(divide(int32_t{X} * focalLength), screenCentreX);
  screenY = Add(divide(int32_t{focalLength} * Y), screenCentreY);
}

bool Geometry::FacesViewer(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3,
                           int16_t y3) const {
  const int16_t a = static_cast<int16_t>(Sub(x2, x1) * Sub(y3, y1));
  const int16_t b = static_cast<int16_t>(Sub(x3, x1) * Sub(y2, y1));
  return Sub(a, b) >= 0;
}

}  // namespace kalvero::runtime
