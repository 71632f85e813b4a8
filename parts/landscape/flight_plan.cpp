/*
 * Flies the camera one frame per call: it first sinks to cruising altitude, then repeats a table
 * of legs. FlightPhase picks the leg and PhaseCounter counts its frames, so the counter must be 0
 * whenever a leg begins.
 */
#include "parts/landscape/flight_plan.h"

#include <array>

#include "parts/landscape/degrees.h"

namespace kalvero::parts::landscape {

namespace {

struct Leg {
  uint8_t frames;  // the phase's limit
  int16_t move;
  int16_t turn;
};

// Phases 1 to 7; one course turns by -75 + 105 - 125 = -95 degrees.
constexpr std::array<Leg, 7> kCourse{{
    {10, 5, 0},
    {15, 1, -5},
    {25, 5, 0},
    {35, 2, 3},
    {35, 5, 0},
    {25, 5, -5},
    {55, 5, 0},
}};

constexpr uint8_t kFirstCoursePhase = 1;

}  // namespace

void MoveBy(FlightState& state, int16_t s) {
  state.CameraY =
      static_cast<int16_t>(state.CameraY + RoundHalfAway(s * CosDegrees(state.Heading)));
  state.CameraX =
      static_cast<int16_t>(state.CameraX + RoundHalfAway(s * SinDegrees(state.Heading)));
}

void StepFlightPlan(FlightState& state) {
  if (state.FlightPhase == 0) {
    // From 255 the descent takes 31 calls, 155 / 5; the next call changes the phase without
    // moving.
    if (state.CameraAltitude > kCruisingAltitude) {
      state.CameraAltitude = static_cast<uint8_t>(state.CameraAltitude - kDescentStep);
    } else {
      state.FlightPhase = kFirstCoursePhase;
    }
    return;
  }
  if (state.FlightPhase > kCourse.size()) {
    // Phase 8: the course starts again.
    state.FlightPhase = kFirstCoursePhase;
    state.PhaseCounter = 0;
    return;
  }
  const Leg& leg = kCourse[state.FlightPhase - 1];
  if (state.PhaseCounter < leg.frames) {
    // The move uses the heading from before this frame's turn.
    MoveBy(state, leg.move);
    state.Heading = static_cast<int16_t>(state.Heading + leg.turn);
    ++state.PhaseCounter;
  } else {
    // Changing legs costs a call in which the camera stands still, so a leg of 10 frames takes 11
    // calls.
    state.PhaseCounter = 0;
    ++state.FlightPhase;
  }
}

}  // namespace kalvero::parts::landscape
