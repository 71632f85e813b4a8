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

int16_t Add(int16_t a, int16_t b) { return static_cast<int16_t>(a + b); }
int16_t Sub(int16_t a, int16_t b) { return static_cast<int16_t>(a - b); }

uint16_t WrapAngle(uint16_t angle, int16_t offset) {
  uint16_t a = static_cast<uint16_t>(angle + offset);
  if (a >= 360) a = static_cast<uint16_t>(a - 360);
  return a;
}

}  // namespace

Geometry::Geometry(Machine& pc) : pc_(pc) { BuildSineTable(); }

void Geometry::BuildSineTable() {
  for (size_t i = 0; i < kSineEntries; ++i) {
    const double value = std::sin(static_cast<double>(i) * std::numbers::pi / 180.0) * 255.0;
    sineTable[i] = static_cast<int16_t>(std::lround(value));  // halves away from zero
  }
}

int16_t Geometry::SineOf(uint16_t index) const {
  if (index >= kSineEntries) index = static_cast<uint16_t>(index % 360);
  return sineTable[index];
}

void Geometry::RotatePoint(int16_t x, int16_t y, int16_t z, uint16_t yaw, uint16_t pitch,
                           uint16_t roll, int16_t tx, int16_t ty, int16_t tz, int16_t& X,
                           int16_t& Y, int16_t& Z) const {
  // Model coordinates are signed bytes carried in words.
  const int16_t px = static_cast<int8_t>(x);
  const int16_t py = static_cast<int8_t>(y);
  const int16_t pz = static_cast<int8_t>(z);
  yaw = WrapAngle(yaw, poseOffset[0]);
  pitch = WrapAngle(pitch, poseOffset[1]);
  roll = WrapAngle(roll, poseOffset[2]);
  tx = Add(tx, poseOffset[3]);
  ty = Add(ty, poseOffset[4]);
  tz = Add(tz, poseOffset[5]);

  const int16_t sy = SineOf(yaw), cy = SineOf(static_cast<uint16_t>(yaw + 90));
  const int16_t sp = SineOf(pitch), cp = SineOf(static_cast<uint16_t>(pitch + 90));
  const int16_t sr = SineOf(roll), cr = SineOf(static_cast<uint16_t>(roll + 90));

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
    if (quotient < INT16_MIN || quotient > INT16_MAX) pc_.dos().RunError(run_error::kDivisionByZero);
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
