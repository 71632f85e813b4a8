#include "parts/textpages/textpages.h"

#include <vector>

#include "artwork/fonts/fonts.h"
#include "parts/textpages/escape_key.h"
#include "parts/textpages/text_band.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "runtime/modex/modex.h"
#include "runtime/player/frame_timer.h"
#include "runtime/player/player_link.h"
#include "runtime/screen/palette_table.h"
#include "runtime/screen/picture_loader.h"
#include "runtime/text/bitmap_font.h"

namespace kalvero::parts::textpages {

namespace {
using namespace ports;
constexpr uint16_t kSecondPageRow = 200;
constexpr uint16_t kRequestedWidth = 200;  // below 320: the mode keeps its own width
constexpr uint16_t kBufferParagraphs = (kBandBytes + 15) / 16;
constexpr uint16_t kBackgroundWords = 32000;
constexpr uint16_t kWavePeriod = 255;

// The buffers and the font go back to DOS on every way out of Main, the
// normal end included, where they are given back in their place in the order.
class HeldMemory {
 public:
  HeldMemory(Dos& dos, runtime::BitmapFont& font) : dos_(dos), font_(font) {}
  ~HeldMemory() {
    FreeBuffers();
    FreeFont();
  }
  HeldMemory(const HeldMemory&) = delete;
  HeldMemory& operator=(const HeldMemory&) = delete;

  void HoldFont(const runtime::FontRecord* record) { record_ = record; }
  uint16_t AllocateBuffer() {
    const auto block = dos_.Allocate(kBufferParagraphs);
    // Nothing to draw the band into: the heap overflow run-time error.
    if (!block.ok()) dos_.RunError(run_error::kHeapOverflow);
    buffers_.push_back(block.value);
    return block.value;
  }
  void FreeBuffers() {
    for (uint16_t segment : buffers_) dos_.Free(segment);
    buffers_.clear();
  }
  void FreeFont() {
    if (record_ && record_->glyphSegment != 0) font_.FreeFont(*record_);
    record_ = nullptr;
  }

 private:
  const runtime::FontRecord* record_ = nullptr;
  Dos& dos_;
  runtime::BitmapFont& font_;
  std::vector<uint16_t> buffers_;
};
}  // namespace

void TextPagesPart::Main(Machine& pc, std::string_view) {
  Dos& dos = pc.dos();
  runtime::PlayerLink link(pc);
  // Each puts its vector back however Main is left: INT 08h with the BIOS
  // rate, INT 09h.
  runtime::FrameTimer timer(pc);
  EscapeKey escape(pc);
  runtime::PictureLoader screen(pc);
  runtime::PaletteTableModule palette(pc);
  runtime::ModeX modex(pc, runtime::ModeX::Build::kKeepBiosMode);
  runtime::BitmapFont font(pc);
  runtime::FontRecord record;
  HeldMemory held(dos, font);

  escape.EscapePressed = 0;
  cloth_.BuildWaveTable();
  DrawPage = kFirstPage;

  if (!link.PlayerDetect()) dos.Halt(kExitNoPlayer);
  link.PlayerRequestPosition(1, 1);
  link.PlayerPollingOff();
  link.PlayerSetVolume(255);
  link.PlayerSyncStart();

  escape.Install();
  screen.ClearScreenBlank();
  modex.ModeXSetMode(0, kRequestedWidth);
  screen.ClearScreenBlank();
  palette.LoadPaletteTable();

  // Held first: a load that fails half way gives back what it took.
  held.HoldFont(&record);
  font.LoadFont(record, artwork::fonts::kTextPagesFont);
  const uint16_t textBuffer = held.AllocateBuffer();
  const uint16_t nextTextBuffer = held.AllocateBuffer();
  TextBand band(pc, font, record, textBuffer, nextTextBuffer);

  // The map mask still selects all four planes.
  SegmentView vga(pc.memory(), kVgaSegment);
  const auto background = static_cast<uint16_t>(kClothBackground | (kClothBackground << 8));
  for (uint16_t i = 0; i < kBackgroundWords; ++i)
    vga.Set16(static_cast<uint16_t>(2 * i), background);

  timer.TimerFrequency = kTimerFrequency;
  timer.TimerInstall(false);
  RunWavingText(pc, timer, modex, link, band, escape);

  timer.TimerRemove();
  held.FreeBuffers();
  held.FreeFont();
  escape.Remove();
  screen.ClearScreenBlank();
  screen.ClearScreenBlank();
}

void TextPagesPart::RunWavingText(Machine& pc, runtime::FrameTimer& timer, runtime::ModeX& modex,
                                  runtime::PlayerLink& link, TextBand& band,
                                  const EscapeKey& escape) {
  cloth_.WavePhase = 0;
  band.StartTextPages();
  do {
    timer.WaitTicks(kTicksPerFrame);
    cloth_.BuildGrid();
    cloth_.WavePhase = static_cast<uint16_t>((cloth_.WavePhase + 2) % kWavePeriod);
    cloth_.ApplyNoteBumps(pc, link);
    cloth_.DrawCloth(modex, DrawPage);
    band.StepTextPages();
    FlipPages(pc, modex, band);
    cloth_.GridPhase = static_cast<uint8_t>(cloth_.GridPhase + 1);
    // Both tested only here, after the flip.
  } while (band.TopLine <= kLastTopLine && escape.EscapePressed != 1);
}

void TextPagesPart::FlipPages(Machine& pc, runtime::ModeX& modex, const TextBand& band) {
  if (DrawPage == kSecondPage) {
    DrawPage = kFirstPage;
    modex.ModeXSetStart(0, kSecondPageRow);
  } else {
    DrawPage = kSecondPage;
    modex.ModeXSetStart(0, 0);
  }
  CopyLinearToPlanar(pc, {band.TextBuffer, 0}, DrawPage, kBandBytes);
}

std::unique_ptr<Program> MakeProgram() {
  return std::make_unique<TextPagesPart>();
}

}  // namespace kalvero::parts::textpages
