#include "parts/title/title_sequence.h"

#include "parts/title/lightning.h"
#include "parts/title/logo_drawing.h"
#include "parts/title/title_texts.h"
#include "parts/title/wait_retraces.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "runtime/player/player_link.h"
#include "runtime/screen/entry_swap.h"
#include "runtime/screen/palette_fades.h"
#include "runtime/screen/video.h"
#include "runtime/text/bitmap_font.h"

namespace kalvero::parts::title {

namespace {
constexpr uint8_t kSyncDelay = 15;   // retraces from the sync to the bolt
constexpr uint8_t kAfterFlash = 50;  // retraces the revealed screen stands
constexpr uint8_t kFlashStep = 8;
constexpr int16_t kBoltX = 160;
constexpr int16_t kBoltEnd = 150;
constexpr uint8_t kGlowColour = 14;
constexpr uint8_t kCoreColour = 15;
// The text's colour and the blue it borrows, the background and the black it
// borrows, and the logo's colours with the black entries that hide them.
constexpr uint8_t kTextColour = 34;
constexpr uint8_t kTextBlue = 50;
constexpr uint8_t kBackground = 0;
constexpr uint8_t kBackgroundBlack = 47;
constexpr uint8_t kLogoFirst = 9;
constexpr uint8_t kHiddenFirst = 25;
constexpr uint8_t kLogoColours = 5;
constexpr uint16_t kFirstLineRow = 60;
constexpr uint16_t kSecondLineRow = 90;
constexpr uint16_t kPresentsRow = 80;
}  // namespace

TitleSequence::TitleSequence(Machine& pc, runtime::PlayerLink& link, runtime::Video& video,
                             runtime::PaletteFades& fades, runtime::BitmapFont& font,
                             runtime::RandomGenerator& random)
    : pc_(pc), link_(link), video_(video), fades_(fades), font_(font), random_(random) {}

void TitleSequence::ClearScreen() {
  pc_.memory().Fill({ports::kVgaSegment, 0}, 0, kScreenBytes);
}

void TitleSequence::Bolt() {
  WaitRetraces(video_, kSyncDelay);
  Lightning(video_, random_, kBoltX, 0, kBoltEnd, kGlowColour, kCoreColour);
}

void TitleSequence::Flash() {
  fades_.FadeToWhite(kFlashStep);
  fades_.FadeFromWhite(kFlashStep);
}

void TitleSequence::Run(const runtime::FontRecord& smallFont, uint16_t bufferA) {
  runtime::EntrySwap swap(pc_);
  // The palette every flash of the text screens ends in: text and background
  // exchanged with their visible partners.  The DAC itself stays as it was.
  swap.SwapDacEntries(kTextColour, kTextBlue);
  swap.SwapDacEntries(kBackground, kBackgroundBlack);
  fades_.SavePalette();
  swap.SwapDacEntries(kTextColour, kTextBlue);
  swap.SwapDacEntries(kBackground, kBackgroundBlack);

  // The group's name.
  ClearScreen();
  font_.DrawTextAt(ports::kVgaSegment, 0, kFirstLineRow, smallFont, 0, kGroupNameFirstLine);
  font_.DrawTextAt(ports::kVgaSegment, 0, kSecondLineRow, smallFont, 0, kGroupNameSecondLine);
  link_.PlayerWaitSyncWhile(kTitleSync, 0);
  pc_.NoteMilestone("scene", "title: the group's name");
  Bolt();
  swap.SwapDacEntries(kTextColour, kTextBlue);
  swap.SwapDacEntries(kBackground, kBackgroundBlack);
  Flash();
  WaitRetraces(video_, kAfterFlash);
  swap.SwapDacEntries(kTextBlue, kTextColour);
  swap.SwapDacEntries(kBackground, kBackgroundBlack);

  // "PRESENTS".
  ClearScreen();
  font_.DrawTextAt(ports::kVgaSegment, 0, kPresentsRow, smallFont, 0, kPresents);
  link_.PlayerWaitSyncWhile(kTitleSync, 1);
  pc_.NoteMilestone("scene", "title: presents");
  Bolt();
  swap.SwapDacEntries(kBackground, kBackgroundBlack);
  swap.SwapDacEntries(kTextColour, kTextBlue);
  Flash();
  WaitRetraces(video_, kAfterFlash);
  swap.SwapDacEntries(kTextBlue, kTextColour);
  swap.SwapDacEntries(kBackground, kBackgroundBlack);

  // The title logo, still hidden.
  pc_.memory().Copy({ports::kVgaSegment, 0}, {bufferA, 0}, kScreenBytes);
  link_.PlayerWaitSyncWhile(kTitleSync, 2);
  pc_.NoteMilestone("scene", "title: the title logo");
  Bolt();
  swap.SwapDacEntries(kBackground, kBackgroundBlack);
  for (uint8_t k = 0; k < kLogoColours; ++k) {
    swap.SwapDacEntries(static_cast<uint8_t>(kLogoFirst + k),
                        static_cast<uint8_t>(kHiddenFirst + k));
  }
  fades_.SavePalette();
  Flash();
  WaitRetraces(video_, kAfterFlash);
  swap.SwapDacEntries(kBackground, kBackgroundBlack);
  // The logo again, without the bolt.
  pc_.memory().Copy({ports::kVgaSegment, 0}, {bufferA, 0}, kScreenBytes);
  link_.PlayerWaitSyncWhile(kTitleSync, 3);
}

}  // namespace kalvero::parts::title
