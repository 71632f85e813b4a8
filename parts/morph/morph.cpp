/*
 * Morphs a start picture into an end picture and back, twice. Main loads both pictures, their
 * palettes and two meshes, works out the steps per frame once, then makes four runs. palette_ and
 * currentMesh_ carry over from one run to the next, so the runs must begin forward and alternate
 * in direction.
 */
#include "parts/morph/morph.h"

#include "parts/morph/morph_frame.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "runtime/geometry/textured_polygon.h"
#include "runtime/player/player_link.h"
#include "runtime/screen/picture_decoder.h"
#include "runtime/screen/picture_loader.h"
#include "runtime/screen/video.h"

namespace kalvero::parts::morph {

namespace {
constexpr std::string_view kContainerName = "KALVERO.EXE";
// Rounded up, so that a last part of fewer than 16 bytes still gets its paragraph.
constexpr uint16_t kPictureParagraphs = (runtime::kPicturePixels + 15) / 16;

uint16_t AllocatePicture(Dos& dos) {
  const auto block = dos.Allocate(kPictureParagraphs);
  if (!block.ok()) dos.RunError(run_error::kHeapOverflow);
  return block.value;
}

void LoadPicture(runtime::PictureLoader& loader, uint16_t segment, uint32_t offset,
                 uint16_t length) {
  loader.LoadPicture(segment, kContainerName, true, static_cast<uint16_t>(offset >> 16),
                     static_cast<uint16_t>(offset), length);
}
}  // namespace

void MorphPart::Main(Machine& pc, std::string_view) {
  Dos& dos = pc.dos();
  runtime::PlayerLink link(pc);
  runtime::PictureLoader screen(pc);
  runtime::Video video(pc);
  runtime::TexturedPolygonFill fill(pc);

  if (!link.PlayerDetect()) dos.Halt(kExitNoPlayer);
  link.PlayerPollingOff();
  link.PlayerSetVolume(255);

  startPicture_ = AllocatePicture(dos);
  endPicture_ = AllocatePicture(dos);
  screen.ClearScreenBlank();
  video.SetMode13();
  screen.ClearScreenBlank();

  LoadPicture(screen, endPicture_, kEndPictureOffset, kEndPictureLength);
  // Each palette is read straight after its own picture is loaded; keep the pairs together when
  // reordering.
  palette_.ReadPaletteEnd(video);
  LoadPicture(screen, startPicture_, kStartPictureOffset, kStartPictureLength);
  palette_.ReadPaletteStart(video);
  // Still plain 0..63 values: every entry written is black until the first frame.
  palette_.SetMorphPalette(video);
  workStrip_ = AllocatePicture(dos);

  // Start levels 0..14 become 0, 15, ..., 210, so one byte holds both levels.
  SegmentView start(pc.memory(), startPicture_);
  for (uint16_t i = 0; i < runtime::kPicturePixels; ++i)
    start.Set(i, static_cast<uint8_t>(start.Get(i) * 15));

  // Both meshes share counts_, so they must agree in their counts.
  LoadMorphMesh(pc, startMesh_, counts_, kContainerName, kStartMeshOffset);
  LoadMorphMesh(pc, endMesh_, counts_, kContainerName, kEndMeshOffset);
  currentMesh_ = startMesh_;

  // The steps span the difference between start and end, so both palettes and both meshes must be
  // loaded by now.
  palette_.ComputeSteps();
  meshStep_ = MeshSteps(startMesh_, endMesh_, counts_);

  // The runs copy strips and nothing else, so whatever the strip does not cover stays as the end
  // picture has it.
  pc.memory().Copy({ports::kVgaSegment, 0}, {endPicture_, 0}, runtime::kPicturePixels);
  CopyStripToScreen(pc, startPicture_);

  for (bool forward : {true, false, true, false}) RunMorph(pc, video, fill, forward);

  dos.Free(workStrip_);
  dos.Free(endPicture_);
  dos.Free(startPicture_);
  pc.NoteMilestone("scene", "morph: the music fades");
  link.PlayerFadeOut();
}

void MorphPart::RunMorph(Machine& pc, runtime::Video& video, runtime::TexturedPolygonFill& fill,
                         bool forward) {
  // Holds the address of currentMesh_, so one set of sources serves the whole run and still sees
  // each step.
  const MorphSources sources{startPicture_, endPicture_,   &startMesh_,
                             &endMesh_,     &currentMesh_, counts_};
  for (int frame = 0; frame < kFramesPerRun; ++frame) {
    // Stepping comes before drawing, so a run's first frame is already one step away from where it
    // began.
    palette_.Step(forward);
    StepMesh(currentMesh_, meshStep_, counts_, forward);
    // Removes the previous frame, which would otherwise show wherever the new mesh leaves the
    // strip uncovered.
    ClearStrip(pc, workStrip_);
    DrawMorphMesh(fill, workStrip_, sources);
    // The slow drawing is done off-screen before the wait, so the new colours and the new strip
    // follow the retrace together.
    video.WaitRetrace();
    palette_.SetMorphPalette(video);
    CopyStripToScreen(pc, workStrip_);
  }
  // Copied, not drawn: each run ends on the exact picture.
  CopyStripToScreen(pc, forward ? endPicture_ : startPicture_);
}

std::unique_ptr<Program> MakeProgram() {
  return std::make_unique<MorphPart>();
}

}  // namespace kalvero::parts::morph
