#pragma once
#include <cstdint>

#include "platform/farptr.h"

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {
class BitmapFont;
struct FontRecord;
}  // namespace kalvero::runtime

namespace kalvero::parts::textpages {

// The band: 98 rows of 320 pixels over seven stripes of 14 rows, four line
// slots 23 rows apart.
inline constexpr uint16_t kBandWidth = 320;
inline constexpr uint16_t kBandRows = 98;
inline constexpr uint16_t kBandBytes = kBandWidth * kBandRows;  // 31360
inline constexpr uint16_t kSlotRows = 23;
inline constexpr uint16_t kSlots = 4;
inline constexpr uint16_t kStripeRows = 14;
inline constexpr uint8_t kFirstStripeColour = 150;
// The entry number of a page's first line that no page reaches: the part ends there.
inline constexpr uint16_t kLastTopLine = 152;

// Copies a linear 320-pixel-wide picture into the unchained page at
// pageOffset, one plane after the other: the word at pageOffset + 2 i of
// plane p takes source bytes p + 8 i (low) and p + 8 i + 4 (high).  count is
// a multiple of 8.  Leaves the map mask on plane 3.
void CopyLinearToPlanar(Machine& pc, FarPtr source, uint16_t pageOffset, uint16_t count);

// The page sequencer of the band: every 74 frames the four lines are wiped
// from the top, two rows a frame, and the next page's lines appear from
// their bottoms.  The page being shown is composed in TextBuffer, the next
// one in NextTextBuffer, both 31360 bytes at offset 0 of their segments.
class TextBand {
 public:
  TextBand(Machine& pc, runtime::BitmapFont& font, const runtime::FontRecord& record,
           uint16_t textBuffer, uint16_t nextTextBuffer)
      : TextBuffer(textBuffer),
        NextTextBuffer(nextTextBuffer),
        pc_(pc),
        font_(font),
        record_(record) {}

  // Page 1 at once, straight into TextBuffer.
  void StartTextPages();
  // One frame of the page cycle.
  void StepTextPages();
  // The stripes, then lines TopLine .. TopLine + 3 into the buffer at `segment`.
  void DrawTextPage(uint16_t segment);
  // The stripes into both buffers.
  void FillTextBackground();
  // Slot rows 2n and 2n + 1 of TextBuffer back to their stripe colours.
  void WipeTextRows(uint16_t n);
  // Slot rows n and n + 1 from NextTextBuffer into TextBuffer.
  void RevealTextRows(uint16_t n);

  const uint16_t TextBuffer;
  const uint16_t NextTextBuffer;
  uint16_t TopLine = 1;
  uint16_t PageStep = 0;
  uint8_t RevealRow = 0;

 private:
  Machine& pc_;
  runtime::BitmapFont& font_;
  const runtime::FontRecord& record_;
};

}  // namespace kalvero::parts::textpages
