#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "parts/plasma/plasma_frame.h"
#include "platform/program.h"

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {
class Video;
}

namespace kalvero::parts::plasma {

// The player's sync byte that ends the part.
inline constexpr uint8_t kEndSync = 4;
inline constexpr uint16_t kFramesPerSecond = 25;
inline constexpr uint8_t kExitNoPlayer = 1;

// Rows of video memory shown on four scan lines each, so 100 rows fill the
// screen: CRTC 09h with its low five bits set to 3.
void SetMaxScanLine(Machine& pc);
// Red ramps on 0..127, yellow ramps on 127..254.
void SetPlasmaPalette(runtime::Video& video);
// Waits for the end of a retrace, writes the start address, waits for the
// next retrace to latch it and goes on at the first horizontal blanking of
// the frame that shows it.
void ShowHalf(Machine& pc, uint16_t showStart);

// KALVERO.004: a full-screen plasma at 25 frames a second until sync byte 4.
class PlasmaPart : public Program {
 public:
  void Main(Machine& pc, std::string_view commandTail) override;

 private:
  PlasmaFrames frames_;
};

std::unique_ptr<Program> MakeProgram();

}  // namespace kalvero::parts::plasma
