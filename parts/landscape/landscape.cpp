#include "parts/landscape/landscape.h"

#include "parts/landscape/landscape_palette.h"
#include "parts/landscape/landscape_renderer.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "runtime/player/frame_timer.h"
#include "runtime/player/player_link.h"
#include "runtime/screen/container_block.h"
#include "runtime/screen/dac.h"
#include "runtime/screen/picture_loader.h"

namespace kalvero::parts::landscape {

namespace {
constexpr std::string_view kContainerName = "KALVERO.EXE";
// 65535 bytes, rounded up to whole paragraphs: the whole 64 KiB segment.
constexpr uint16_t kBlockParagraphs = 0x1000;
constexpr uint32_t kBlockBytes = 0x10000;

uint16_t AllocateBlock(Dos& dos) {
  const auto block = dos.Allocate(kBlockParagraphs);
  if (!block.ok()) dos.RunError(run_error::kHeapOverflow);
  return block.value;
}

// A plain mode set: the part never goes back, so it keeps no mode to restore.
void SetBiosMode13(Machine& pc) {
  Registers r;
  r.ax = 0x0013;
  pc.Int(0x10, r);
}
}  // namespace

void LoadHeightMap(Machine& pc, uint16_t segment) {
  const uint32_t offset = (uint32_t{kHeightMapOffsetHigh} << 16) | kHeightMapOffsetLow;
  runtime::ReadContainerBlock(pc, kContainerName, offset, {segment, 0}, kHeightMapStoredBytes);
}

void SetLandscapePalette(Machine& pc) {
  pc.Out(runtime::dac::kWriteIndex, 0);
  for (uint8_t component : LandscapePalette()) pc.Out(runtime::dac::kData, component);
}

void LandscapePart::Main(Machine& pc, std::string_view) {
  Dos& dos = pc.dos();
  runtime::PlayerLink link(pc);
  runtime::PictureLoader screen(pc);
  // Puts INT 08h and the BIOS rate back however Main is left.
  runtime::FrameTimer timer(pc);

  if (!link.PlayerDetect()) dos.Halt(kExitNoPlayer);
  link.PlayerPollingOff();
  link.PlayerSetVolume(255);
  link.PlayerSetSync(kEndSync, 0);
  flight_ = FlightState{};

  // Cleared first, so the grid's last byte, which is not stored, reads 0.
  const uint16_t heightMap = AllocateBlock(dos);
  pc.memory().Fill({heightMap, 0}, 0, kBlockBytes);
  const uint16_t frameBuffer = AllocateBlock(dos);
  LoadHeightMap(pc, heightMap);

  screen.ClearScreenBlank();
  SetBiosMode13(pc);
  screen.ClearScreenBlank();
  SetLandscapePalette(pc);
  timer.TimerInstall(false);

  LandscapeRenderer renderer(SegmentView(pc.memory(), heightMap),
                             SegmentView(pc.memory(), frameBuffer));
  RunLandscapeFlight(pc, link, timer, renderer);
  timer.TimerRemove();
}

void LandscapePart::RunLandscapeFlight(Machine& pc, runtime::PlayerLink& link,
                                       runtime::FrameTimer& timer, LandscapeRenderer& renderer) {
  do {
    // A signed remainder: a heading below 0 stays negative.
    flight_.Heading = static_cast<int16_t>(flight_.Heading % 360);
    renderer.RenderLandscape(pc, timer, flight_.CameraX, flight_.CameraY, flight_.Heading,
                             flight_.CameraAltitude);
    StepFlightPlan(flight_);
  } while (link.PlayerGetSync(kEndSync) == 0);
}

std::unique_ptr<Program> MakeProgram() {
  return std::make_unique<LandscapePart>();
}

}  // namespace kalvero::parts::landscape
