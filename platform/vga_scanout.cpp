// Scan-out: input status 1 as a function of time, and the picture the
// monitor shows, built at each frame start from the planes (or text memory),
// the registers, the latched start address and panning, and the DAC.
#include <cstring>

#include "platform/memory.h"
#include "platform/vga.h"
#include "platform/vga_internal.h"

namespace kalvero {
using namespace vga_internal;

uint8_t Vga::InputStatus(VirtualTime t) {
  const int64_t dot = DotAt(t) % kDotsPerFrame;
  const int64_t line = dot / kDotsPerLine;
  uint8_t status = 0;
  if (line >= kDisplayedLines || dot % kDotsPerLine >= kDisplayedDots) status |= kDisplayDisabled;
  if (line >= kRetraceStartLine && line < kRetraceEndLine) status |= kVerticalRetrace;
  return status;
}

VirtualTime Vga::NextInputStatusChange(VirtualTime t) {
  const int64_t dot = DotAt(t);
  const int64_t frameBase = dot - dot % kDotsPerFrame;
  const int64_t inFrame = dot - frameBase;
  const int64_t line = inFrame / kDotsPerLine;
  // Edges within a frame: each displayed line's blanking start, the next
  // displayed line's start, retrace start, retrace end and the frame's end.
  // Lines 400-411 and 414-448 are disabled throughout, so their boundaries are no edge.
  int64_t next;
  if (line < kDisplayedLines) {
    if (inFrame % kDotsPerLine < kDisplayedDots) {
      next = line * kDotsPerLine + kDisplayedDots;
    } else if (line + 1 < kDisplayedLines) {
      next = (line + 1) * kDotsPerLine;
    } else {
      next = kRetraceStartLine * kDotsPerLine;
    }
  } else if (line < kRetraceStartLine) {
    next = kRetraceStartLine * kDotsPerLine;
  } else if (line < kRetraceEndLine) {
    next = kRetraceEndLine * kDotsPerLine;
  } else {
    next = kDotsPerFrame;
  }
  return TimeOfDot(frameBase + next);
}

VirtualTime Vga::NextInputStatusChange(VirtualTime t, uint8_t mask) {
  mask &= kDisplayDisabled | kVerticalRetrace;
  if (mask == 0) return kNever;
  if (mask == kVerticalRetrace) {
    // Only the retrace bit: straight to the next start or end of a retrace.
    const int64_t dot = DotAt(t);
    const int64_t frameBase = dot - dot % kDotsPerFrame;
    const int64_t line = (dot - frameBase) / kDotsPerLine;
    int64_t next;
    if (line < kRetraceStartLine) {
      next = frameBase + kRetraceStartLine * kDotsPerLine;
    } else if (line < kRetraceEndLine) {
      next = frameBase + kRetraceEndLine * kDotsPerLine;
    } else {
      next = frameBase + kDotsPerFrame + kRetraceStartLine * kDotsPerLine;
    }
    return TimeOfDot(next);
  }
  const uint8_t now = InputStatus(t) & mask;
  VirtualTime next = NextInputStatusChange(t);
  while ((InputStatus(next) & mask) == now) next = NextInputStatusChange(next);
  return next;
}

void Vga::ScanOut(Frame& frame) const {
  frame.dac = dac_;
  if (!(attrIndex_ & kPaletteAddressSource)) {
    ScanOutBlank(frame);
  } else if (attr_[kAttrModeControl] & kAttrGraphics) {
    ScanOutGraphics(frame);
  } else {
    ScanOutText(frame);
  }
}

// With the palette address source bit clear the attribute controller shows
// only the overscan colour.
void Vga::ScanOutBlank(Frame& frame) const {
  const bool graphics = attr_[kAttrModeControl] & kAttrGraphics;
  frame.width = graphics ? kGraphicsWidth : kTextWidth;
  frame.height = graphics ? kGraphicsHeight : kTextHeight;
  frame.pixels.assign(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height),
                      static_cast<uint8_t>(attr_[kAttrOverscan] & pelMask_));
}

void Vga::ScanOutGraphics(Frame& frame) const {
  frame.width = kGraphicsWidth;
  frame.height = kGraphicsHeight;
  frame.pixels.resize(static_cast<size_t>(kGraphicsWidth) * kGraphicsHeight);

  const uint8_t maxScanLine = crtc_[kCrtcMaxScanLine];
  const int rowHeight = (maxScanLine & kRowScanLinesMask) + 1;
  const int scanDoubling = (maxScanLine & kScanDoubling) ? 2 : 1;
  const int rowStride = 2 * crtc_[kCrtcOffset];
  const bool doubleword = crtc_[kCrtcUnderline] & kDoublewordMode;
  const bool byteMode = crtc_[kCrtcModeControl] & kByteMode;
  // 256-colour panning counts half pixels; pixels shifted in come from the next clocks.
  const int pan = (latchedPanning_ & kPanningMask) / 2;
  constexpr int kFetchClocks = kClocksPerLine + 2;

  // Doubleword: MA x 4; byte: MA; word: MA x 2 with bit 13 into bit 0.
  const int addressShift = doubleword ? 2 : byteMode ? 0 : 1;
  const bool wordWrap = !doubleword && !byteMode;

  std::array<uint8_t, kFetchClocks * 4> line{};
  int shownRow = -1;
  uint8_t* out = frame.pixels.data();
  for (int y = 0; y < kGraphicsHeight; ++y, out += kGraphicsWidth) {
    // Frame row y is scan line 2y of the 400 the monitor shows.
    const int row = (2 * y / scanDoubling) / rowHeight;
    if (row == shownRow) {
      std::memcpy(out, out - kGraphicsWidth, kGraphicsWidth);
      continue;
    }
    shownRow = row;
    const uint16_t rowStart = static_cast<uint16_t>(latchedStart_ + row * rowStride);
    uint8_t* px = line.data();
    for (int c = 0; c < kFetchClocks; ++c, px += 4) {
      const uint16_t ma = static_cast<uint16_t>(rowStart + c);
      uint16_t p = static_cast<uint16_t>(ma << addressShift);
      if (wordWrap) p = static_cast<uint16_t>(p | ((ma >> 13) & 1));
      px[0] = planes_[0][p];
      px[1] = planes_[1][p];
      px[2] = planes_[2][p];
      px[3] = planes_[3][p];
    }
    const uint8_t* src = line.data() + pan;
    if (pelMask_ == 0xFF) {
      std::memcpy(out, src, kGraphicsWidth);
    } else {
      for (int x = 0; x < kGraphicsWidth; ++x) out[x] = static_cast<uint8_t>(src[x] & pelMask_);
    }
  }
}

void Vga::ScanOutText(Frame& frame) const {
  frame.width = kTextWidth;
  frame.height = kTextHeight;
  frame.pixels.resize(static_cast<size_t>(kTextWidth) * kTextHeight);

  const uint8_t* text = memory_.Raw(kTextMemory);
  const int rowStride = 2 * crtc_[kCrtcOffset];
  const uint8_t modeControl = attr_[kAttrModeControl];
  const bool lineGraphics = modeControl & kAttrLineGraphics;
  // With blinking off, attribute bit 7 is the fourth background bit; with it on
  // we show the blinking cells steadily.
  const uint8_t backgroundMask = (modeControl & kAttrBlink) ? 0x07 : 0x0F;
  const uint8_t colourSelect =
      static_cast<uint8_t>((attr_[kAttrColourSelect] & kColourSelectHigh) << 4);
  auto dacIndex = [&](int colour) {
    return static_cast<uint8_t>(
        (colourSelect | (attr_[static_cast<size_t>(colour)] & kAttrPaletteMask)) & pelMask_);
  };
  const std::array<Glyph, 256>& font = Font();

  for (int row = 0; row < kTextRows; ++row) {
    for (int col = 0; col < kTextColumns; ++col) {
      const uint16_t cell =
          static_cast<uint16_t>((latchedStart_ + row * rowStride + col) & (kTextMemoryWords - 1));
      const uint8_t code = text[2 * cell];
      const uint8_t attribute = text[2 * cell + 1];
      const uint8_t fg = dacIndex(attribute & 0x0F);
      const uint8_t bg = dacIndex((attribute >> 4) & backgroundMask);
      const bool extendNinth = lineGraphics && code >= 0xC0 && code <= 0xDF;
      const Glyph& glyph = font[code];
      uint8_t* out = frame.pixels.data() + static_cast<size_t>(row * kCellHeight) * kTextWidth +
                     static_cast<size_t>(col * kCellWidth);
      for (int y = 0; y < kCellHeight; ++y, out += kTextWidth) {
        const uint8_t bits = glyph[static_cast<size_t>(y)];
        for (int x = 0; x < 8; ++x) out[x] = (bits & (0x80 >> x)) ? fg : bg;
        out[8] = (extendNinth && (bits & 0x01)) ? fg : bg;
      }
    }
  }
}

}  // namespace kalvero
