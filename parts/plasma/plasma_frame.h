#pragma once
#include <array>
#include <cstdint>

#include "platform/memory.h"

namespace kalvero::parts::plasma {

inline constexpr int kCellColumns = 160;
inline constexpr int kCellRows = 100;
inline constexpr uint16_t kHalfBytes = 32000;
// CRTC start address of the half at 32000, in units of 4 bytes.
inline constexpr uint16_t kUpperHalfStart = kHalfBytes / 4;

// x origin of a window from an angle, 0..160, and y origin, 0..100.
int16_t WindowX(int16_t angle);
int16_t WindowY(int16_t angle);
// Adds a speed to an angle, bringing it back into 0..360 (360 itself stays).
int16_t AdvanceAngle(int16_t angle, uint16_t speed);

// Four windows moving over the pattern, summed into one of two halves of the
// video memory.  plasmaAngle[k - 1] and plasmaSpeed[k - 1] are angle and
// speed k.
class PlasmaFrames {
 public:
  static constexpr std::array<int16_t, 8> kInitialAngles{0, 120, 33, 0, 146, 0, 267, 135};
  // Degrees per frame; they never change.
  static constexpr std::array<uint16_t, 8> kSpeeds{8, 7, 6, 5, 4, 1, 2, 3};

  // Initial angles, drawing into the half at 32000 while the one at 0 shows.
  void PlasmaSetup();
  // Advances the angles, draws 100 rows of 160 double-width cells into
  // drawPage and swaps: the half just drawn is the one shown next.
  void DrawPlasmaFrame(const SegmentView& pattern, SegmentView& video);

  std::array<int16_t, 8> plasmaAngle = kInitialAngles;
  std::array<uint16_t, 8> plasmaSpeed = kSpeeds;
  uint16_t drawPage = kHalfBytes;
  uint16_t showStart = 0;
};

}  // namespace kalvero::parts::plasma
