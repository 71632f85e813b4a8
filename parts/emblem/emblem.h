#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/program.h"

namespace kalvero::parts::emblem {

inline constexpr uint8_t kExitNoPlayer = 1;

// The background picture's place in the data container.
inline constexpr uint16_t kBackgroundOffsetHigh = 7;
inline constexpr uint16_t kBackgroundOffsetLow = 19805;  // 7 x 65536 + 19805 = 478557
inline constexpr uint16_t kBackgroundLength = 58660;

// The bursts: nine frames out, the same nine back, and the last one until
// the pieces have left the screen.
inline constexpr int16_t kBurstOut = 8;
inline constexpr int16_t kBurstBack = -8;
inline constexpr int16_t kBurstAway = 0;

// KALVERO.005: a shaded red emblem over a picture, in two scenes that end on
// sync byte 5 reaching 1 and then 2, each followed by a burst.
class EmblemPart : public Program {
 public:
  void Main(Machine& pc, std::string_view commandTail) override;
};

std::unique_ptr<Program> MakeProgram();

}  // namespace kalvero::parts::emblem
