/*
 * Scrolls text by moving a read window round a ring of character cells and redrawing one cell
 * whenever the window has crossed a cell's width. scrollX is the strip column at the band's left
 * edge, scrollSub its distance into the current cell, and scrollPos the index of the last
 * character placed. ScrollerInit must precede ScrollerStep, and the caller's text must outlive the
 * scroll because only a view of it is kept.
 */
#include "parts/title/text_scroller.h"

#include <algorithm>
#include <string>

#include "platform/dos.h"
#include "platform/dos_errors.h"
#include "platform/machine.h"
#include "platform/ports.h"

namespace kalvero::parts::title {

void TextScroller::ScrollerInit(uint16_t screenOffset, std::string_view text,
                                const runtime::FontRecord& font) {
  scrollFont = font;
  scrollText = text;
  scrollBand = screenOffset;
  const uint16_t cellWidth = scrollFont.width;
  const uint16_t cellHeight = scrollFont.height;
  stripWidth = static_cast<uint16_t>(kStripCells * cellWidth);

  // Gives back the strip of an earlier run, so ScrollerInit can be called again.
  ScrollerFree();
  const uint32_t bytes = uint32_t{stripWidth} * cellHeight;
  const auto block = pc_.dos().Allocate(static_cast<uint16_t>((bytes + 15) / 16));
  if (!block.ok()) pc_.dos().RunError(run_error::kHeapOverflow);
  scrollStrip = block.value;
  pc_.memory().Fill({scrollStrip, 0}, 0, bytes);

  scrollSlot = 0;
  scrollPos = kStripCells - 1;
  scrollX = 0;
  scrollSub = 0;
  std::string first(kStripCells, ' ');
  first.replace(0, std::min<size_t>(text.size(), kStripCells), text.substr(0, kStripCells));
  font_.DrawText({scrollStrip, 0}, stripWidth, scrollFont, 0, first);
}

void TextScroller::ScrollerStep() {
  if (ScrollerDone()) return;
  const SegmentView strip(pc_.memory(), scrollStrip);
  SegmentView screen(pc_.memory(), ports::kVgaSegment);
  for (uint16_t r = 0; r < scrollFont.height; ++r) {
    const auto row = static_cast<uint16_t>(r * stripWidth);
    const auto out = static_cast<uint16_t>(scrollBand + r * kScreenWidth);
    uint16_t column = scrollX;
    for (uint16_t x = 0; x < kBandWidth; ++x) {
      screen.Set(static_cast<uint16_t>(out + x), strip.Get(static_cast<uint16_t>(row + column)));
      if (++column == stripWidth) column = 0;
    }
  }
  scrollX = static_cast<uint16_t>(scrollX + scrollSpeed);
  scrollSub = static_cast<uint8_t>(scrollSub + scrollSpeed);
  // One cell at most is refilled a frame, so scrollSpeed must not exceed the font's width. At
  // width 32 and speed 6, the sixth step brings scrollSub to 36, and the refill leaves 4.
  if (scrollSub >= scrollFont.width) RefillCell();
}

void TextScroller::RefillCell() {
  ++scrollPos;
  scrollSub = static_cast<uint8_t>(scrollSub - scrollFont.width);
  // scrollSlot runs from 1 to 50, so the first refill takes cell 0 and the fiftieth cell 49.
  if (scrollSlot == kStripCells) scrollSlot = 0;
  ++scrollSlot;
  // The strip is a whole number of cells, so scrollX can pass its end only on a step that also
  // refills; ScrollerStep thus starts with scrollX inside the strip.
  if (scrollX >= stripWidth) scrollX = static_cast<uint16_t>(scrollX - stripWidth);
  // The cell that has just left the band on the left.
  const auto cell = static_cast<uint16_t>((scrollSlot - 1) * scrollFont.width);
  // Clearing goes on past the text's end, which lets blank cells follow the last character out.
  for (uint16_t r = 0; r < scrollFont.height; ++r) {
    pc_.memory().Fill({scrollStrip, static_cast<uint16_t>(r * stripWidth + cell)}, 0,
                      scrollFont.width);
  }
  if (scrollPos < scrollText.size()) {
    font_.DrawChar({scrollStrip, cell}, stripWidth, scrollFont,
                   static_cast<uint8_t>(scrollText[scrollPos]));
  }
}

void TextScroller::ScrollerFree() {
  if (!scrollStrip) return;
  pc_.dos().Free(scrollStrip);
  scrollStrip = 0;
}

}  // namespace kalvero::parts::title
