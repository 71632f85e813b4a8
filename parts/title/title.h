#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "parts/title/closing_scroller.h"
#include "parts/title/dot_logo.h"
#include "parts/title/title_sequence.h"
#include "parts/title/unchained_scroll.h"
#include "platform/program.h"
#include "runtime/geometry/geometry.h"
#include "runtime/geometry/random.h"
#include "runtime/player/frame_timer.h"
#include "runtime/player/player_link.h"
#include "runtime/screen/entry_swap.h"
#include "runtime/screen/palette_cross_fade.h"
#include "runtime/screen/palette_fades.h"
#include "runtime/screen/picture_loader.h"
#include "runtime/screen/video.h"
#include "runtime/text/bitmap_font.h"

namespace kalvero {
class Machine;
}

namespace kalvero::parts::title {

inline constexpr uint8_t kExitNoPlayer = 1;

// A picture of the data container: where it lies and how much to read.
struct ContainerPicture {
  uint32_t offset;
  uint16_t length;
};
inline constexpr ContainerPicture kFalconPhoto{352031, 27271};
inline constexpr ContainerPicture kFalconDrawing{323094, 29065};
inline constexpr ContainerPicture kTitleLogo{379174, 5154};

// The title part's modules and state for one run, built in the order of
// their start-up steps: the sine table, then the star tunnel's particles.
class TitleProgram {
 public:
  explicit TitleProgram(Machine& pc);

  // Start-up and the main sequence; returns after the music's fade-out.
  void Run();

  void FalconCrossFade();
  void PrepareTitleLogo();
  void RunDotLogo();

  uint16_t bufferA = 0;
  uint16_t bufferB = 0;
  runtime::FontRecord smallFont{};

 private:
  uint16_t AllocateScreenBuffer();
  void LoadContainerPicture(uint16_t segment, const ContainerPicture& picture, bool setPalette);
  void CopyToScreen(uint16_t segment);

  Machine& pc_;
  runtime::PlayerLink link_;
  // Puts INT 08h and the BIOS rate back however the run ends.
  runtime::FrameTimer timer_;
  runtime::Video video_;
  runtime::PictureLoader pictures_;
  runtime::PaletteFades fades_;
  runtime::PaletteCrossFade crossFade_;
  runtime::EntrySwap swap_;
  runtime::BitmapFont font_;
  runtime::Geometry geometry_;
  runtime::RandomGenerator random_;
  UnchainedScroll scroll_;
  ClosingScroller scroller_;
  TitleSequence titleSequence_;
  DotLogo dotLogo_;
};

// KALVERO.001: the falcon, the title screens with lightning, the dot logo,
// the unchained scroll and the closing scroller, then the music fades out.
class TitlePart : public Program {
 public:
  void Main(Machine& pc, std::string_view commandTail) override;
};

std::unique_ptr<Program> MakeProgram();

}  // namespace kalvero::parts::title
