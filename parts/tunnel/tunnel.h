#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "parts/tunnel/tunnel_rings.h"
#include "parts/tunnel/tunnel_tables.h"
#include "platform/program.h"

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {
class FrameTimer;
class ModeX;
class PlayerLink;
}  // namespace kalvero::runtime

namespace kalvero::parts::tunnel {

// The player's sync byte that ends the part.
inline constexpr uint8_t kEndSync = 3;
inline constexpr uint8_t kExitNoPlayer = 1;
// The two pages: rows 0 and 400 of the 320-pixel-wide unchained screen.
inline constexpr uint16_t kFirstPage = 0;
inline constexpr uint16_t kSecondPage = 32000;

// KALVERO.003: a flight through a winding tunnel of red rings, 20 frames a
// second, until sync byte 3.  Sets no BIOS mode: it unchains the 256-colour
// mode it finds and leaves the unchained mode on the screen.
class TunnelPart : public Program {
 public:
  void Main(Machine& pc, std::string_view commandTail) override;

 private:
  void RunTunnel(Machine& pc, runtime::PlayerLink& link, runtime::FrameTimer& timer,
                 runtime::ModeX& modex);
  // Shows the page drawn in the frame before and draws the next one into the other.
  void FlipTunnelPage(Machine& pc, runtime::ModeX& modex);

  TunnelTables tables_;
  TunnelRings rings_{tables_};
  uint16_t PathPhaseX = 30;
  uint16_t PathPhaseY = 90;
  uint16_t DrawPage = kFirstPage;
};

std::unique_ptr<Program> MakeProgram();

}  // namespace kalvero::parts::tunnel
