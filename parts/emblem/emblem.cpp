/*
 * Runs the emblem part from start to finish: it checks for the player, sets up the planar screen
 * with its background, then alternates scenes and bursts. Scenes and bursts share one EmblemStage,
 * so the pose and the draw page carry over from one to the next. The linear picture is needed only
 * until it has been converted; the planar copy stays allocated because the bursts restore their
 * pages from it.
 */
#include "parts/emblem/emblem.h"

#include "parts/emblem/emblem_burst.h"
#include "parts/emblem/emblem_scene.h"
#include "parts/emblem/emblem_stage.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "runtime/geometry/geometry.h"
#include "runtime/geometry/random.h"
#include "runtime/modex/modex.h"
#include "runtime/modex/planar_pages.h"
#include "runtime/player/frame_timer.h"
#include "runtime/player/player_link.h"
#include "runtime/screen/picture_loader.h"

namespace kalvero::parts::emblem {

namespace {
constexpr std::string_view kContainerName = "KALVERO.EXE";
constexpr uint16_t kBufferParagraphs = 64000 / 16;
constexpr int16_t kStartDistance = -500;

uint16_t AllocateBuffer(Dos& dos) {
  const auto block = dos.Allocate(kBufferParagraphs);
  if (!block.ok()) dos.RunError(run_error::kHeapOverflow);
  return block.value;
}
}  // namespace

void EmblemPart::Main(Machine& pc, std::string_view) {
  Dos& dos = pc.dos();
  // The sine table is built as the module starts, before anything else.
  runtime::Geometry geometry(pc);
  runtime::PlayerLink link(pc);
  // Puts INT 08h and the BIOS rate back however Main is left.
  runtime::FrameTimer timer(pc);
  runtime::PictureLoader screen(pc);
  runtime::ModeX modeX(pc, runtime::ModeX::Build::kSetMode13First);
  runtime::PlanarPages pages(pc);
  // Seed 0 at program start, never reseeded: every run bursts alike.
  runtime::RandomGenerator random(pc);

  if (!link.PlayerDetect()) dos.Halt(kExitNoPlayer);
  link.PlayerPollingOff();
  link.PlayerSetVolume(255);
  // Starts the byte at 0, so that the first scene cannot end on a value left over from before.
  link.PlayerSetSync(kEmblemSync, 0);

  const uint16_t pictureBuffer = AllocateBuffer(dos);
  EmblemStage stage(pc, geometry, modeX, pages);
  stage.planarBackground = AllocateBuffer(dos);

  screen.ClearScreenBlank();
  SetEmblemScreenMode(modeX);
  screen.ClearScreenBlank();
  screen.LoadPicture(pictureBuffer, kContainerName, true, kBackgroundOffsetHigh,
                     kBackgroundOffsetLow, kBackgroundLength);
  pages.LinearToPlanar(pictureBuffer, stage.planarBackground);
  // Both pages get the background, since drawing alternates between them.
  pages.CopyPlanarToPage(stage.planarBackground, kFirstPage);
  pages.CopyPlanarToPage(stage.planarBackground, kSecondPage);
  dos.Free(pictureBuffer);

  timer.TimerInstall(true);

  EmblemScene scene(stage, link);
  EmblemBurst burst(stage, timer, random);
  // Set only before the first scene: the second goes on from the pose the first one left, as the
  // bursts read the stage's pose without changing it.
  stage.pose.tz = kStartDistance;
  pc.NoteMilestone("scene", "emblem: first approach");
  scene.RunEmblemScene(0, 1);
  pc.NoteMilestone("scene", "emblem: burst out and back");
  burst.RunBurst(kBurstOut);
  // Reverses the pieces the call before left behind, so no other burst may come between the two.
  burst.RunBurst(kBurstBack);
  pc.NoteMilestone("scene", "emblem: second scene");
  scene.RunEmblemScene(1, 2);
  pc.NoteMilestone("scene", "emblem: final burst");
  burst.RunBurst(kBurstAway);

  timer.TimerRemove();
  dos.Free(stage.planarBackground);
}

std::unique_ptr<Program> MakeProgram() {
  return std::make_unique<EmblemPart>();
}

}  // namespace kalvero::parts::emblem
