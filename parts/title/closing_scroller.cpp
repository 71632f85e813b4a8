/*
 * Runs a blocking credits scroll: load the font, fade out, set mode 13h, then step the scroller
 * once a retrace until it reports done. The loop itself polls the player, so polling is switched
 * on just around it.
 */
#include "parts/title/closing_scroller.h"

#include "artwork/fonts/fonts.h"
#include "parts/title/scroll_text.h"
#include "platform/machine.h"
#include "runtime/player/player_link.h"

namespace kalvero::parts::title {

ClosingScroller::ClosingScroller(Machine& pc, runtime::PlayerLink& link)
    : link_(link),
      font_(pc),
      fades_(pc),
      pictures_(pc),
      video_(pc),
      paletteTable_(pc),
      scroller_(pc) {}

void ClosingScroller::Run() {
  font_.LoadFont(largeFont_, artwork::fonts::kTitleLargeFont);
  scroller_.scrollSpeed = kScrollSpeed;
  fades_.FadeOut();
  pictures_.ClearScreenBlank();
  video_.SetMode13();
  pictures_.ClearScreenBlank();
  paletteTable_.LoadPaletteTable();
  scroller_.ScrollerInit(kScrollBand, kScrollText, largeFont_);

  link_.PlayerPollingOn();
  do {
    video_.WaitRetrace();
    scroller_.ScrollerStep();
    link_.PlayerPoll();
  } while (!scroller_.ScrollerDone());
  link_.PlayerPollingOff();
  // The band is empty by now; the strip goes back before the font does.
  scroller_.ScrollerFree();
}

// Run leaves the font loaded, so its owner calls this afterwards; clearing the record makes a
// second call do nothing.
void ClosingScroller::FreeFont() {
  if (largeFont_.format == 0) return;
  font_.FreeFont(largeFont_);
  largeFont_ = runtime::FontRecord{};
}

}  // namespace kalvero::parts::title
