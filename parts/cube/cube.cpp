/*
 * Flies a textured cube across the screen as one part of the show. Main checks for the player,
 * starts the song, loads two pictures and prepares a cross-fade between them, then hands over to
 * RunCubeScene. There each pass draws the cube off-screen from pose_, waits for the timer, copies
 * the result to video memory and lets the movement script change pose_ for the next pass. The
 * script also decides when a fade step runs and when the loop ends.
 */
#include "parts/cube/cube.h"

#include "parts/cube/cube_frame.h"
#include "parts/cube/movement_script.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "runtime/geometry/textured_polygon.h"
#include "runtime/player/frame_timer.h"
#include "runtime/player/player_link.h"
#include "runtime/screen/palette_cross_fade.h"
#include "runtime/screen/picture_decoder.h"
#include "runtime/screen/picture_loader.h"

namespace kalvero::parts::cube {

namespace {
constexpr std::string_view kContainerName = "KALVERO.EXE";
constexpr uint16_t kPictureParagraphs = (runtime::kPicturePixels + 15) / 16;

// High and Low split a 32-bit container offset into the two words LoadPicture takes: kFaceOffset
// 460617 is 7 x 65536 + 1865, so High gives 7 and Low 1865.
uint16_t High(uint32_t offset) {
  return static_cast<uint16_t>(offset >> 16);
}
uint16_t Low(uint32_t offset) {
  return static_cast<uint16_t>(offset);
}

uint16_t AllocatePicture(Dos& dos) {
  const auto block = dos.Allocate(kPictureParagraphs);
  if (!block.ok()) dos.RunError(run_error::kHeapOverflow);
  return block.value;
}
// The scenes of the script that the music cues, for the show's timeline.
void NoteScriptState(Machine& pc, uint8_t state) {
  switch (state) {
    case 10:
      pc.NoteMilestone("scene", "cube: the tumble");
      break;
    case 11:
      pc.NoteMilestone("scene", "cube: the tumble's counted frames are done");
      break;
    case 12:
      pc.NoteMilestone("scene", "cube: it recedes");
      break;
    default:
      break;
  }
}

}  // namespace

void CubePart::Main(Machine& pc, std::string_view) {
  geometry_.emplace(pc);  // the sine table, at start-up
  Dos& dos = pc.dos();
  runtime::PlayerLink link(pc);
  // Puts INT 08h and the BIOS rate back however Main is left.
  runtime::FrameTimer timer(pc);
  runtime::PictureLoader screen(pc);
  runtime::PaletteCrossFade crossFade(pc);

  if (!link.PlayerDetect()) dos.Halt(kExitNoPlayer);
  // The first part of module 2: the song from its start, our time from 0.
  link.PlayerRequestPosition(1, 1);
  link.PlayerPollingOff();
  link.PlayerSetVolume(255);
  link.PlayerSyncStart();
  link.PlayerSetSync(kCubeSync, 0);

  cubeTexture_ = AllocatePicture(dos);
  frameBuffer_ = AllocatePicture(dos);
  screen.ClearScreenBlank();
  screen.LoadPicture(cubeTexture_, kContainerName, true, High(kFaceOffset), Low(kFaceOffset),
                     kFaceLength);
  // Each palette has to be read from the DAC before the next picture is loaded. The second picture
  // sits in the frame buffer only until MorphPrepare has run, since the first frame drawn
  // overwrites it.
  crossFade.MorphStartFromDac();
  screen.LoadPicture(frameBuffer_, kContainerName, true, High(kSecondOffset), Low(kSecondOffset),
                     kSecondLength);
  crossFade.MorphTargetFromDac();
  crossFade.MorphPrepare(cubeTexture_, frameBuffer_);

  pose_ = runtime::ObjectPose{};
  pose_.tz = kStartDistance;
  timer.TimerInstall(true);
  RunCubeScene(pc, link, timer, crossFade);
  timer.TimerRemove();
  dos.Free(frameBuffer_);
  dos.Free(cubeTexture_);
}

void CubePart::RunCubeScene(Machine& pc, runtime::PlayerLink& link, runtime::FrameTimer& timer,
                            runtime::PaletteCrossFade& crossFade) {
  runtime::TexturedPolygonFill fill(pc);
  MovementScript script(*geometry_);
  const CubeBuffers buffers{cubeTexture_, frameBuffer_};
  // Read on demand: the script asks only in states 10 to 12, so the byte is not polled earlier in
  // the flight.
  const auto syncByte = [&link] { return link.PlayerGetSync(kCubeSync); };
  const auto crossFadeStep = [&crossFade] { crossFade.MorphStep(); };
  pc.NoteMilestone("scene", "cube: the fly-in");
  do {
    DrawCubeFrame(pc, fill, *geometry_, pose_, buffers);
    timer.WaitFrame();
    pc.memory().Copy({ports::kVgaSegment, 0}, {frameBuffer_, 0}, runtime::kPicturePixels);
    const uint8_t before = script.state;
    script.RunRow(pose_, syncByte, crossFadeStep);
    // Comparing with the state before the row notes a scene once, on entry, not on every frame it
    // lasts.
    if (script.state != before) NoteScriptState(pc, script.state);
  } while (!script.endFlag);
}

std::unique_ptr<Program> MakeProgram() {
  return std::make_unique<CubePart>();
}

}  // namespace kalvero::parts::cube
