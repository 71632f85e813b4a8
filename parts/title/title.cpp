#include "parts/title/title.h"

#include "artwork/fonts/fonts.h"
#include "parts/title/logo_drawing.h"
#include "parts/title/wait_retraces.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/ports.h"

namespace kalvero::parts::title {

namespace {
constexpr std::string_view kContainerName = "KALVERO.EXE";
constexpr uint16_t kScreenParagraphs = kScreenBytes / 16;
constexpr uint8_t kFalconStands = 200;  // retraces before and after the cross-fade
constexpr uint8_t kCrossFadeStep = 5;   // retraces a cross-fade step
constexpr uint8_t kLogoWait = 20;
constexpr uint8_t kLogoFadeStep = 6;
constexpr uint8_t kSmallFontColour = 33;
constexpr uint8_t kTextBlue = 50;
constexpr uint8_t kLogoFirst = 9;
constexpr uint8_t kHiddenFirst = 25;
constexpr uint8_t kLogoColours = 5;
}  // namespace

TitleProgram::TitleProgram(Machine& pc)
    : pc_(pc),
      link_(pc),
      timer_(pc),
      video_(pc),
      pictures_(pc),
      fades_(pc),
      crossFade_(pc),
      swap_(pc),
      font_(pc),
      geometry_(pc),
      random_(pc),
      scroll_(pc, geometry_, random_, link_),
      scroller_(pc, link_),
      titleSequence_(pc, link_, video_, fades_, font_, random_),
      dotLogo_(pc, geometry_, random_, link_, video_, timer_) {}

uint16_t TitleProgram::AllocateScreenBuffer() {
  const auto block = pc_.dos().Allocate(kScreenParagraphs);
  // The part has no answer to a full heap: it ends as the heap overflow error.
  if (!block.ok()) pc_.dos().RunError(run_error::kHeapOverflow);
  return block.value;
}

void TitleProgram::LoadContainerPicture(uint16_t segment, const ContainerPicture& picture,
                                        bool setPalette) {
  pictures_.LoadPicture(segment, kContainerName, setPalette,
                        static_cast<uint16_t>(picture.offset >> 16),
                        static_cast<uint16_t>(picture.offset & 0xFFFF), picture.length);
}

void TitleProgram::CopyToScreen(uint16_t segment) {
  pc_.memory().Copy({ports::kVgaSegment, 0}, {segment, 0}, kScreenBytes);
}

void TitleProgram::FalconCrossFade() {
  LoadContainerPicture(bufferB, kFalconPhoto, true);
  crossFade_.MorphTargetFromDac();
  pictures_.BlankPalette();
  LoadContainerPicture(bufferA, kFalconDrawing, true);
  crossFade_.MorphStartFromDac();
  crossFade_.MorphPrepare(bufferA, bufferB);
  CopyToScreen(bufferA);
  WaitRetraces(video_, kFalconStands);
  // The 31st step reports the end and changes nothing.
  do {
    WaitRetraces(video_, kCrossFadeStep);
  } while (crossFade_.MorphStep());
  WaitRetraces(video_, kFalconStands);
}

void TitleProgram::PrepareTitleLogo() {
  // The falcon stays on screen, now in the logo's palette.
  LoadContainerPicture(bufferA, kTitleLogo, true);
  WaitRetraces(video_, kLogoWait);
  fades_.SavePalette();
  fades_.FadeToWhite(kLogoFadeStep);
  pc_.memory().Fill({ports::kVgaSegment, 0}, 0, kScreenBytes);
  fades_.FadeFromWhite(kLogoFadeStep);
  video_.SetDacEntry(kTextBlue, 0, 32, 55);
  // The logo's colours show the black entries 25..29: hidden until its flash.
  for (uint8_t k = 0; k < kLogoColours; ++k) {
    swap_.SwapDacEntries(static_cast<uint8_t>(kLogoFirst + k),
                         static_cast<uint8_t>(kHiddenFirst + k));
  }
  font_.LoadFont(smallFont, artwork::fonts::kTitleSmallFont);
  smallFont.colour = kSmallFontColour;
  CopyToScreen(bufferA);
}

void TitleProgram::RunDotLogo() {
  dotLogo_.Reset();
  timer_.TimerInstall(true);
  dotLogo_.Run(bufferA, bufferB);
  timer_.TimerRemove();
}

void TitleProgram::Run() {
  // Start-up steps: the sine table is built with the geometry module; then the
  // star tunnel's particles and the player check.
  scroll_.InitTunnelStars();
  if (!link_.PlayerDetect()) pc_.dos().Halt(kExitNoPlayer);

  // The main sequence looks for the player once more before it opens the music.
  if (!link_.PlayerDetect()) pc_.dos().Halt(kExitNoPlayer);
  link_.PlayerRequestPosition(1, 1);
  link_.PlayerPollingOff();
  link_.PlayerSetVolume(255);
  link_.PlayerSyncStart();
  link_.PlayerSetSync(kTitleSync, 0);
  link_.PlayerSetSync(kScatterSync, 0);
  video_.SetMode13();
  random_.Randomize();
  bufferA = AllocateScreenBuffer();
  bufferB = AllocateScreenBuffer();

  pc_.NoteMilestone("scene", "title: the falcon");
  FalconCrossFade();
  PrepareTitleLogo();
  titleSequence_.Run(smallFont, bufferA);
  pc_.NoteMilestone("scene", "title: the dot logo");
  RunDotLogo();

  font_.FreeFont(smallFont);
  pc_.dos().Free(bufferB);
  pc_.NoteMilestone("scene", "title: the unchained scroll");
  scroll_.Run(bufferA);
  pc_.dos().Free(bufferA);
  pc_.NoteMilestone("scene", "title: the closing scroller");
  scroller_.Run();
  scroller_.FreeFont();

  link_.PlayerPollingOff();
  // Volume 255, 253, ..., 1 a tick apart, then 50 ticks of silence.
  pc_.NoteMilestone("scene", "title: the music fades");
  link_.PlayerFadeOut();
}

void TitlePart::Main(Machine& pc, std::string_view) {
  TitleProgram program(pc);
  program.Run();
}

std::unique_ptr<Program> MakeProgram() {
  return std::make_unique<TitlePart>();
}

}  // namespace kalvero::parts::title
