#pragma once
#include <cstdint>
#include <string_view>

#include "runtime/text/bitmap_font.h"

namespace kalvero {
class Machine;
}

namespace kalvero::parts::title {

// One long line of text scrolled right to left through a band of the mode 13h
// screen.  The text is rendered once, a character at a time, into a ring of
// 50 character cells in ordinary memory; each frame copies 320 of its columns
// to the band, and a cell that has left the band on the left is refilled with
// the character 50 places further on.
class TextScroller {
 public:
  static constexpr uint8_t kStripCells = 50;
  static constexpr uint16_t kBandWidth = 320;
  static constexpr uint16_t kScreenWidth = 320;

  explicit TextScroller(Machine& pc) : pc_(pc), font_(pc) {}

  // Takes the strip from the heap (a failure ends the program with the heap
  // overflow run-time error), clears it and draws the first 50 characters,
  // blanks beyond the text's end, one to a cell.
  void ScrollerInit(uint16_t screenOffset, std::string_view text, const runtime::FontRecord& font);
  // One frame: the band from the strip, then the ring turned on by
  // scrollSpeed; nothing once the text has passed.
  void ScrollerStep();
  // Gives the strip back to the heap.
  void ScrollerFree();
  // The text and 50 blank cells after it have all passed.
  bool ScrollerDone() const { return scrollPos >= ScrollerEnd(); }
  uint16_t ScrollerEnd() const { return static_cast<uint16_t>(scrollText.size() + kStripCells); }

  runtime::FontRecord scrollFont{};
  std::string_view scrollText;
  uint16_t scrollStrip = 0;  // segment, 0 while none is allocated
  uint16_t stripWidth = 0;
  uint16_t scrollX = 0;
  uint8_t scrollSub = 0;
  uint16_t scrollPos = 0;
  uint8_t scrollSlot = 0;
  uint16_t scrollSpeed = 6;
  uint16_t scrollBand = 0;

 private:
  void RefillCell();

  Machine& pc_;
  runtime::BitmapFont font_;
};

}  // namespace kalvero::parts::title
