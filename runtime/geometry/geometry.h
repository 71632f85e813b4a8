#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {

// A position and turn of one object: whole-degree angles (signed words, kept
// in 0..359 by AngleAdd) and a translation.
struct ObjectPose {
  int16_t yaw = 0;
  int16_t pitch = 0;
  int16_t roll = 0;
  int16_t tx = 0;
  int16_t ty = 0;
  int16_t tz = 0;
};

// The small integer 3D module: a whole-degree sine table scaled by 255,
// rotation and translation of a model point, perspective projection onto the
// 320 x 200 screen and the screen-space facing test.  16-bit arithmetic with
// its wraps throughout, as the parts that turn objects expect.
class Geometry {
 public:
  static constexpr size_t kSineEntries = 451;  // 0..450: cosines of 0..359 need no wrap
  static constexpr int16_t focalLength = 350;
  static constexpr std::array<int16_t, 6> poseOffset{0, 0, 0, 0, 0, 0};
  static constexpr int16_t screenCentreX = 160;
  static constexpr int16_t screenCentreY = 100;
  // What a divide error ends a program with.

  // Builds the table, as the module's start-up does.
  explicit Geometry(Machine& pc);

  void BuildSineTable();
  // A plain lookup; an index past 450 is a caller's fault and ends the program
  // with the range check error instead of reading past the table.
  int16_t SineOf(uint16_t index) const;
  // x, y, z: model words of which the low byte counts, as a signed byte.  The
  // angles are compared unsigned with 360, so a negative one ends in SineOf.
  void RotatePoint(int16_t x, int16_t y, int16_t z, int16_t yaw, int16_t pitch, int16_t roll,
                   int16_t tx, int16_t ty, int16_t tz, int16_t& X, int16_t& Y, int16_t& Z) const;
  void RotatePoint(int16_t x, int16_t y, int16_t z, const ObjectPose& pose, int16_t& X, int16_t& Y,
                   int16_t& Z) const {
    RotatePoint(x, y, z, pose.yaw, pose.pitch, pose.roll, pose.tx, pose.ty, pose.tz, X, Y, Z);
  }
  // A point at Z = 0, or one whose quotient leaves 16 bits, is a divide error:
  // the program ends with run-time error 200.
  void ProjectPoint(int16_t X, int16_t Y, int16_t Z, int16_t& screenX, int16_t& screenY) const;
  bool FacesViewer(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3) const;

  std::array<int16_t, kSineEntries> sineTable{};

 private:
  Machine& pc_;
};

// One step of a turning angle: angle + step, brought back into 0..359 by one
// subtraction or one addition of 360.
int16_t AngleAdd(int8_t step, int16_t angle);

}  // namespace kalvero::runtime
