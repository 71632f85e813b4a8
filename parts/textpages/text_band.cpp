/*
 * Shows pages of text on a striped background and changes them by a wipe and a reveal, prepared in
 * linear buffers. StartTextPages draws the first page; each StepTextPages call then advances one
 * counter, which selects standing, wiping, drawing the next page or revealing it. The visible page
 * lives in TextBuffer while its successor is drawn in NextTextBuffer and copied over row by row.
 * CopyLinearToPlanar moves linear pixels into planar video memory.
 */
#include "parts/textpages/text_band.h"

#include <vector>

#include "parts/textpages/text_pages.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "runtime/text/bitmap_font.h"

namespace kalvero::parts::textpages {

namespace {
using namespace ports;
constexpr uint16_t kSlotBytes = kSlotRows * kBandWidth;  // 7360
constexpr uint16_t kStripes = 7;
constexpr uint8_t kSpacing = 1;
constexpr uint16_t kWipeFirst = 50;
constexpr uint16_t kWipeLast = 61;
constexpr uint16_t kPageChange = 62;
constexpr uint16_t kRevealLast = 73;
constexpr uint8_t kRevealFirstRow = 20;
constexpr uint16_t kLinesPerPage = 4;

uint8_t StripeColour(uint16_t row) {
  return static_cast<uint8_t>(kFirstStripeColour + row / kStripeRows);
}
}  // namespace

void CopyLinearToPlanar(Machine& pc, FarPtr source, uint16_t pageOffset, uint16_t count) {
  const SegmentView from(pc.memory(), source.seg);
  // A plane's bytes are every fourth source byte; its word stores are the
  // same bytes in the same order, so they go to the window as one block.
  std::vector<uint8_t> planeBytes(2u * (count / 8));
  for (uint16_t plane = 0; plane < 4; ++plane) {
    // The plane's bit goes into the high byte as the mask, so plane 2 is selected by 4. On return
    // the mask still selects plane 3 alone.
    pc.Out16(kSequencer, static_cast<uint16_t>(kMapMaskIndex | ((1u << plane) << 8)));
    for (size_t j = 0; j < planeBytes.size(); ++j) {
      // Plane 1 takes source pixels 1, 5, 9 and so on.
      planeBytes[j] = from.Get(static_cast<uint16_t>(source.off + plane + 4 * j));
    }
    pc.memory().WriteBlock({kVgaSegment, pageOffset}, planeBytes.data(), planeBytes.size());
  }
}

void TextBand::StartTextPages() {
  PageStep = 0;
  TopLine = 1;
  DrawTextPage(TextBuffer);
}

void TextBand::StepTextPages() {
  // One cycle takes 74 calls: 1..49 stand, 50..61 wipe, 62 draws the next page, 63..73 reveal it
  // and 74 starts again from 0.
  PageStep = static_cast<uint16_t>(PageStep + 1);
  if (PageStep < kWipeFirst) {
    // The page stands.
  } else if (PageStep <= kWipeLast) {
    WipeTextRows(static_cast<uint16_t>(PageStep - kWipeFirst));
  } else if (PageStep == kPageChange) {
    TopLine = static_cast<uint16_t>(TopLine + kLinesPerPage);
    DrawTextPage(NextTextBuffer);
    RevealRow = kRevealFirstRow;
  } else if (PageStep <= kRevealLast) {
    RevealTextRows(RevealRow);
    // Runs from 20 down to 0 over the eleven reveal steps. The last subtraction wraps to 254,
    // which is not used, because the next step sets 0.
    RevealRow = static_cast<uint8_t>(RevealRow - 2);
  } else {
    PageStep = 0;
    RevealRow = 0;
  }
}

void TextBand::DrawTextPage(uint16_t segment) {
  // Refills both buffers, so at a page change TextBuffer is also back to plain stripes before the
  // reveal begins.
  FillTextBackground();
  for (uint16_t s = 0; s < kSlots; ++s) {
    // The sum is formed in 32 bits, so a large TopLine cannot wrap round to a valid line.
    const uint32_t line = uint32_t{TopLine} + s;
    // Past the last entry there is nothing to draw.
    if (line < 1 || line > kTextLineCount) continue;
    font_.DrawText({segment, static_cast<uint16_t>(kSlotBytes * s)}, kBandWidth, record_, kSpacing,
                   TextPages[line - 1]);
  }
}

void TextBand::FillTextBackground() {
  for (uint16_t stripe = 0; stripe < kStripes; ++stripe) {
    const auto at = static_cast<uint16_t>(stripe * kStripeRows * kBandWidth);
    const auto colour = static_cast<uint8_t>(kFirstStripeColour + stripe);
    pc_.memory().Fill({TextBuffer, at}, colour, kStripeRows * kBandWidth);
    pc_.memory().Fill({NextTextBuffer, at}, colour, kStripeRows * kBandWidth);
  }
}

void TextBand::WipeTextRows(uint16_t n) {
  for (uint16_t s = 0; s < kSlots; ++s) {
    // Each call clears the next two rows of every slot from the top down: n = 3 clears rows 6 and
    // 7.
    const auto row = static_cast<uint16_t>(kSlotRows * s + 2 * n);
    // Row + 1 is the next stripe's first row when row ends its stripe.
    pc_.memory().Fill({TextBuffer, static_cast<uint16_t>(row * kBandWidth)}, StripeColour(row),
                      kBandWidth);
    pc_.memory().Fill({TextBuffer, static_cast<uint16_t>((row + 1) * kBandWidth)},
                      StripeColour(static_cast<uint16_t>(row + 1)), kBandWidth);
  }
}

void TextBand::RevealTextRows(uint16_t n) {
  for (uint16_t s = 0; s < kSlots; ++s) {
    // Copies rows n and n + 1 of every slot, so the calls with 20, 18, down to 0 uncover the text
    // from the bottom up. The stripes are the same in both buffers, so only the text appears to
    // change.
    const auto at = static_cast<uint16_t>((kSlotRows * s + n) * kBandWidth);
    pc_.memory().Copy({TextBuffer, at}, {NextTextBuffer, at}, 2 * kBandWidth);
  }
}

}  // namespace kalvero::parts::textpages
