/*
 * Switches to the unchained layout behind a fade to white, fills three stacked pages and moves the
 * display start address over them. One start offset is passed on by reference: ScrollDown brings
 * it from the logo page to the spire page, and SwingWithStars goes on from there. Both loops poll
 * the player once a frame.
 */
#include "parts/title/unchained_scroll.h"

#include <string_view>

#include "parts/title/unchained_pages.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "runtime/player/player_link.h"

namespace kalvero::parts::title {

using namespace ports;

namespace {
constexpr std::string_view kContainerName = "KALVERO.EXE";
constexpr uint8_t kFadeStep = 6;
constexpr uint16_t kPictureBytes = 64000;
}  // namespace

UnchainedScroll::UnchainedScroll(Machine& pc, runtime::Geometry& geometry,
                                 runtime::RandomGenerator& random, runtime::PlayerLink& link)
    : pc_(pc), link_(link), pictures_(pc), fades_(pc), tunnel_(pc, geometry, random) {}

void UnchainedScroll::Run(uint16_t bufferASegment) {
  fades_.SavePalette();
  fades_.FadeToWhite(kFadeStep);
  ClearAllPlanes(pc_);
  UnchainedInit(pc_);
  // Cleared again now that a write reaches whole planes; under chained addressing the low address
  // bits choose the plane.
  ClearAllPlanes(pc_);
  fades_.FadeFromWhite(kFadeStep);
  LoadPages(bufferASegment);

  link_.PlayerPollingOn();
  uint16_t start = kLogoPage;
  ScrollDown(start, kScrollStep);
  tunnel_.tunnelColourBase = 144;
  tunnel_.tunnelAgeStep = 1;
  tunnel_.TunnelPrime(kSpirePage);
  SwingWithStars(start, kScrollStep);
  link_.PlayerPollingOff();
}

void UnchainedScroll::LoadPages(uint16_t bufferASegment) {
  // The logo page shows in the cathedral's palette, which carries the logo's
  // colours at 153..157.
  SegmentView logo(pc_.memory(), bufferASegment);
  for (uint16_t i = 0; i < kPictureBytes; ++i) {
    const uint8_t v = logo.Get(i);
    if (v >= kLogoFirstColour && v <= kLogoLastColour) {
      logo.Set(i, static_cast<uint8_t>(v + kLogoColourShift));
    }
  }
  // The logo has to be copied out first, since the next LoadPicture reuses the same buffer.
  CopyToPlanes(pc_, bufferASegment, kLogoPage);
  pictures_.LoadPicture(bufferASegment, kContainerName, true, kCathedralOffsetHigh,
                        kCathedralOffsetLow, kCathedralLength);
  CopyToPlanes(pc_, bufferASegment, kCathedralPage);
  pictures_.LoadPicture(bufferASegment, kContainerName, false, kSpireOffsetHigh, kSpireOffsetLow,
                        kSpireLength);
  CopyToPlanes(pc_, bufferASegment, kSpirePage);
}

void UnchainedScroll::ShowStart(uint16_t start) {
  pc_.InWhile(kInputStatus, kVerticalRetrace, kVerticalRetrace);
  // The start address takes two register writes. Were the retrace to latch it between them, one
  // frame would mix old and new halves.
  pc_.Out16(kCrtc, IndexData(kCrtcStartHigh, static_cast<uint8_t>(start >> 8)));
  pc_.Out16(kCrtc, IndexData(kCrtcStartLow, static_cast<uint8_t>(start)));
  pc_.InWhile(kInputStatus, kVerticalRetrace, 0);
}

// From 0 in steps of 160 this shows 100 frames, the last at 15840, and leaves start at 16000, not
// yet shown.
void UnchainedScroll::ScrollDown(uint16_t& start, uint16_t step) {
  do {
    ShowStart(start);
    start = static_cast<uint16_t>(start + step);
    link_.PlayerPoll();
  } while (start < kSpirePage);
}

void UnchainedScroll::SwingWithStars(uint16_t& start, uint16_t step) {
  int turns = 0;
  do {
    ShowStart(start);
    // Erasing uses the old start, before start and stars move, so it meets the pixels of the
    // previous draw.
    tunnel_.TunnelPass(start, StarTunnel::Pass::kErase);
    start = static_cast<uint16_t>(start + step);
    tunnel_.TunnelAdvance();
    tunnel_.TunnelPass(start, StarTunnel::Pass::kDraw);
    if (start >= kCathedralPage || start <= kSpirePage) {
      // Negated modulo 65536: 160 becomes 65376, and 32000 + 65376 wraps to 31840. Each leg takes
      // 100 frames.
      step = static_cast<uint16_t>(-step);
      ++turns;
    }
    link_.PlayerPoll();
  } while (turns != kSwingTurns);
}

}  // namespace kalvero::parts::title
