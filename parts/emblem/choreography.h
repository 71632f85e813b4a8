#pragma once
#include <cstdint>

#include "runtime/geometry/geometry.h"

namespace kalvero::parts::emblem {

// Where the emblem's script stands; lives for the part's whole run, through
// both scenes.
struct EmblemChoreography {
  uint8_t state = 0;
  uint8_t counter = 0;
};

// The last state: an endless spin.
inline constexpr uint8_t kLastChoreographyState = 7;

// One frame of the script: while the current state's condition holds its
// action runs; on the first frame it fails only the move to the next state.
void StepEmblemChoreography(EmblemChoreography& choreography, runtime::ObjectPose& pose,
                            const runtime::Geometry& geometry);

}  // namespace kalvero::parts::emblem
