#pragma once
#include <cstdint>

namespace kalvero::parts::landscape {

// Where the camera is and how far the flight plan has got.
struct FlightState {
  int16_t CameraX = 0;
  int16_t CameraY = 0;
  // Whole degrees; 0 looks along rows of growing CameraY.
  int16_t Heading = 0;
  uint8_t CameraAltitude = 255;
  uint8_t FlightPhase = 0;
  uint8_t PhaseCounter = 0;
};

inline constexpr uint8_t kDescentStep = 5;
inline constexpr uint8_t kCruisingAltitude = 100;

// CameraY += [s cos Heading], then CameraX += [s sin Heading], wrapping in 16 bits.
void MoveBy(FlightState& state, int16_t s);

// One frame of the plan: the descent from 255 to 100, then the course of
// straight stretches and turns (phases 1 to 7), over and over.
void StepFlightPlan(FlightState& state);

}  // namespace kalvero::parts::landscape
