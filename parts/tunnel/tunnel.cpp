/*
 * Runs the tunnel flight as a page-flipped animation. Main prepares player, screen, palette and
 * tables, then RunTunnel repeats one cycle: compute the rings, show the page drawn last, wait for
 * a tick and draw into the other page. The player's sync byte ends the loop.
 */
#include "parts/tunnel/tunnel.h"

#include "parts/tunnel/tunnel_drawing.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "runtime/modex/modex.h"
#include "runtime/player/frame_timer.h"
#include "runtime/player/player_link.h"
#include "runtime/screen/palette_table.h"
#include "runtime/screen/picture_loader.h"

namespace kalvero::parts::tunnel {

namespace {
using namespace ports;
constexpr uint16_t kSecondPageRow = 400;
constexpr uint16_t kRequestedWidth = 200;  // below 320: the mode keeps its own width
constexpr uint16_t kPathPeriod = 255;
constexpr uint16_t kPathStepX = 8;
constexpr uint16_t kPathStepY = 10;
}  // namespace

void TunnelPart::Main(Machine& pc, std::string_view) {
  Dos& dos = pc.dos();
  runtime::PlayerLink link(pc);
  // Puts INT 08h and the BIOS rate back however Main is left.
  runtime::FrameTimer timer(pc);
  runtime::PictureLoader screen(pc);
  runtime::PaletteTableModule palette(pc);
  runtime::ModeX modex(pc, runtime::ModeX::Build::kKeepBiosMode);

  if (!link.PlayerDetect()) dos.Halt(kExitNoPlayer);
  link.PlayerPollingOff();
  link.PlayerSetVolume(255);
  // Zeroed first, so a value left from before cannot end the loop at once.
  link.PlayerSetSync(kEndSync, 0);

  screen.ClearScreenBlank();
  modex.ModeXSetMode(0, kRequestedWidth);
  screen.ClearScreenBlank();
  palette.LoadPaletteTable();

  // rings_ reads these tables through a reference, so they must be filled before the first
  // BuildRings.
  BuildTunnelTables(tables_);
  DrawPage = kFirstPage;
  timer.TimerInstall(false);
  RunTunnel(pc, link, timer, modex);
  timer.TimerRemove();
}

void TunnelPart::RunTunnel(Machine& pc, runtime::PlayerLink& link, runtime::FrameTimer& timer,
                           runtime::ModeX& modex) {
  uint16_t b = PathPhaseX;
  uint16_t a = PathPhaseY;
  for (;;) {
    rings_.BuildRings(a, b);
    // The remainder is taken before the step, so the phase can pass 254: it runs 254, 262, 15.
    // BuildRings reduces its index again.
    b = static_cast<uint16_t>(b % kPathPeriod + kPathStepX);
    a = static_cast<uint16_t>(a % kPathPeriod + kPathStepY);
    FlipTunnelPage(pc, modex);
    timer.WaitTick();
    DrawTunnel(modex, rings_, DrawPage);
    // Read after the drawing: the frame drawn last is never shown.
    if (link.PlayerGetSync(kEndSync) != 0) break;
  }
}

void TunnelPart::FlipTunnelPage(Machine& pc, runtime::ModeX& modex) {
  // DrawPage still names the page drawn last, so that one goes on screen. Row 400 times 80 bytes
  // is 32000, the second page's offset.
  if (DrawPage == kSecondPage) {
    DrawPage = kFirstPage;
    modex.ModeXSetStart(0, kSecondPageRow);
  } else {
    DrawPage = kSecondPage;
    modex.ModeXSetStart(0, 0);
  }
  pc.Out(kSequencer, kMapMaskIndex);
  pc.Out(kSequencerData, kAllPlanes);
}

std::unique_ptr<Program> MakeProgram() {
  return std::make_unique<TunnelPart>();
}

}  // namespace kalvero::parts::tunnel
