/*
 * Runs a double-buffered plasma effect in VGA mode 13h, from set-up to clean-up. The pattern is
 * computed once into a DOS memory block; the main loop then draws a frame into the hidden half of
 * video memory, waits for a timer tick and flips to that half during the retrace. The loop runs
 * until the music player sets a sync byte, so the player must be resident before anything else
 * starts.
 */
#include "parts/plasma/plasma.h"

#include "parts/plasma/plasma_pattern.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "runtime/player/frame_timer.h"
#include "runtime/player/player_link.h"
#include "runtime/screen/picture_loader.h"
#include "runtime/screen/video.h"

namespace kalvero::parts::plasma {

namespace {
using namespace ports;
// Rounded up to whole 16-byte paragraphs: 65500 bytes need 4094, which hold 65504.
constexpr auto kPatternParagraphs = static_cast<uint16_t>((kPatternBlockBytes + 15) / 16);
}  // namespace

void SetMaxScanLine(Machine& pc) {
  pc.Out(kCrtc, kCrtcMaxScanLine);
  // The register is read first because its upper three bits hold other CRTC settings that must
  // survive the write.
  const uint8_t current = pc.In(kCrtcData);
  // Four scan lines a row: 100 rows fill the screen.
  pc.Out(kCrtcData, static_cast<uint8_t>((current & ~kRowScanLinesMask) | 3));
}

void SetPlasmaPalette(runtime::Video& video) {
  for (uint8_t i = 0; i < 64; ++i) {
    // The four ramps mirror each other: red rises on 0..63 and falls on 64..127, yellow rises on
    // 127..190 and falls on 191..254. Entries 0, 127 and 254 are black, so neighbouring values
    // blend without a jump; entry 255 is not written.
    video.SetDacEntry(i, i, 0, 0);
    video.SetDacEntry(static_cast<uint8_t>(127 - i), i, 0, 0);
    video.SetDacEntry(static_cast<uint8_t>(i + 127), i, i, 0);
    video.SetDacEntry(static_cast<uint8_t>(254 - i), i, i, 0);
  }
}

void ShowHalf(Machine& pc, uint16_t showStart) {
  // Starting after a retrace keeps the next one from falling between the two register writes,
  // which would latch half of each address: 8000 is 1F40h, sent as 1Fh and 40h.
  pc.InWhile(kInputStatus, kVerticalRetrace, kVerticalRetrace);
  pc.Out16(kCrtc, IndexData(kCrtcStartHigh, static_cast<uint8_t>(showStart >> 8)));
  pc.Out16(kCrtc, IndexData(kCrtcStartLow, static_cast<uint8_t>(showStart)));
  pc.InWhile(kInputStatus, kVerticalRetrace, 0);
  pc.InWhile(kInputStatus, kDisplayDisabled, kDisplayDisabled);
  pc.InWhile(kInputStatus, kDisplayDisabled, 0);
}

void PlasmaPart::Main(Machine& pc, std::string_view) {
  Dos& dos = pc.dos();
  runtime::PlayerLink link(pc);
  // Puts INT 08h and the BIOS rate back however Main is left.
  runtime::FrameTimer timer(pc);
  runtime::Video video(pc);
  runtime::PictureLoader screen(pc);

  if (!link.PlayerDetect()) dos.Halt(kExitNoPlayer);
  link.PlayerPollingOff();
  link.PlayerSetVolume(255);
  // Cleared before the loop, so that an old value cannot end the part after its first frame.
  link.PlayerSetSync(kEndSync, 0);
  // No random seeding: nothing draws random numbers while the colour drift is off.

  const auto block = dos.Allocate(kPatternParagraphs);
  if (!block.ok()) dos.RunError(run_error::kHeapOverflow);
  const SegmentView pattern(pc.memory(), block.value);

  // Black while the pattern is computed.
  screen.ClearScreenBlank();
  video.SetMode13();
  screen.ClearScreenBlank();
  BuildPlasmaPattern(pattern);

  // Has to follow SetMode13, since setting the mode reprograms the CRTC.
  SetMaxScanLine(pc);
  frames_.PlasmaSetup();
  SetPlasmaPalette(video);
  link.PlayerPollingOff();

  timer.TimerFrequency = kFramesPerSecond;
  timer.TimerInstall(false);
  SegmentView vram(pc.memory(), kVgaSegment);
  do {
    frames_.DrawPlasmaFrame(pattern, vram);
    timer.WaitTick();
    // Shows the half just drawn; once this returns, the other half is off screen and can be
    // overwritten by the next frame.
    ShowHalf(pc, frames_.showStart);
  } while (link.PlayerGetSync(kEndSync) == 0);
  timer.TimerRemove();
  dos.Free(block.value);
}

std::unique_ptr<Program> MakeProgram() {
  return std::make_unique<PlasmaPart>();
}

}  // namespace kalvero::parts::plasma
