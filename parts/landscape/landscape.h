#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "parts/landscape/flight_plan.h"
#include "platform/program.h"

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {
class FrameTimer;
class PlayerLink;
}  // namespace kalvero::runtime

namespace kalvero::parts::landscape {

class LandscapeRenderer;

// The player's sync byte that ends the part.
inline constexpr uint8_t kEndSync = 6;
inline constexpr uint8_t kExitNoPlayer = 1;

// The height map's place in the data container.
inline constexpr uint16_t kHeightMapOffsetHigh = 8;
inline constexpr uint16_t kHeightMapOffsetLow = 12801;  // 8 x 65536 + 12801 = 537089
// The grid's last byte is not stored.
inline constexpr uint16_t kHeightMapStoredBytes = 65535;

// Reads the height map out of KALVERO.EXE into the 64 KiB block at `segment`;
// a failing open, seek, read or close ends the program with its DOS error as
// run-time error, a short read with 100.
void LoadHeightMap(Machine& pc, uint16_t segment);
// Index 0 to port 3C8h, then all 768 components to 3C9h.
void SetLandscapePalette(Machine& pc);

// KALVERO.006: a flight low over a height-map landscape until sync byte 6.
class LandscapePart : public Program {
 public:
  void Main(Machine& pc, std::string_view commandTail) override;

 private:
  // One frame after another until the player sets the end sync byte.
  void RunLandscapeFlight(Machine& pc, runtime::PlayerLink& link, runtime::FrameTimer& timer,
                          LandscapeRenderer& renderer);

  FlightState flight_;
};

std::unique_ptr<Program> MakeProgram();

}  // namespace kalvero::parts::landscape
