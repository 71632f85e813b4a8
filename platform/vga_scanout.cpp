// Scan-out: input status 1 as a function of time, and the picture the
// monitor shows, built at each frame start from the planes (or text memory),
// the registers, the latched start address and panning, and the DAC.
#include <bit>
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

// Which memory row and scan line within it a displayed line shows: up to the
// line compare from the start address, after it from address 0, each part
// counting its rows from scan line 0.
struct Vga::LineSource {
  uint16_t base;  // the start address of the part
  int row;        // row within the part
  int scan;       // scan line within the row
  bool split;     // below the line compare
};

Vga::LineSource Vga::SourceOfLine(int line, int rowHeight, int scanDoubling,
                                  int lineCompare) const {
  LineSource s{latchedStart_, 0, 0, line > lineCompare};
  const int inPart = s.split ? line - lineCompare - 1 : line;
  if (s.split) s.base = 0;
  const int scanLine = inPart / scanDoubling;
  s.row = scanLine / rowHeight;
  s.scan = scanLine % rowHeight;
  return s;
}

// Where a 256-colour picture's lines come from, with the registers as they are.
struct Vga::GraphicsGeometry {
  int linesPerRow;
  int rowStride;
  int lineCompare;
  int addressShift;  // doubleword: MA x 4; byte: MA; word: MA x 2 with bit 13 into bit 0
  bool wordWrap;
  int pan, splitPan;
  static constexpr int kFetchClocks = kClocksPerLine + 2;  // room for the panning

  // Frame row y is scan line 2y of the 400 the monitor shows.
  bool Split(int y) const { return 2 * y > lineCompare; }
  uint16_t RowStart(int y, uint16_t start) const {
    const int line = 2 * y;
    const bool split = line > lineCompare;
    const int row = (split ? line - lineCompare - 1 : line) / linesPerRow;
    return static_cast<uint16_t>((split ? 0 : start) + row * rowStride);
  }
  uint16_t PlaneAddress(uint16_t ma) const {
    uint16_t p = static_cast<uint16_t>(ma << addressShift);
    if (wordWrap) p = static_cast<uint16_t>(p | ((ma >> 13) & 1));
    return p;
  }
};

Vga::GraphicsGeometry Vga::Geometry() const {
  const uint8_t maxScanLine = crtc_[kCrtcMaxScanLine];
  const int rowHeight = (maxScanLine & kRowScanLinesMask) + 1;
  const int scanDoubling = (maxScanLine & kScanDoubling) ? 2 : 1;
  const bool doubleword = crtc_[kCrtcUnderline] & kDoublewordMode;
  const bool byteMode = crtc_[kCrtcModeControl] & kByteMode;
  // Panning as it is when the frame starts.  256-colour panning counts half
  // pixels; pixels shifted in come from the next clocks.  The compatibility
  // bit leaves the part below the line compare unpanned.
  const int pan = (attr_[kAttrPanning] & kPanningMask) / 2;
  return {rowHeight * scanDoubling,
          2 * crtc_[kCrtcOffset],
          LineCompare(),
          doubleword ? 2
          : byteMode ? 0
                     : 1,
          !doubleword && !byteMode,
          pan,
          (attr_[kAttrModeControl] & kAttrPanBelowSplit) ? 0 : pan};
}

void Vga::UpdateShown() {
  shownStale_ = false;
  shown_.fill(false);
  // In text mode, or with the screen showing only the overscan colour, the
  // planes are not on screen.
  if (!(attrIndex_ & kPaletteAddressSource) || !(attr_[kAttrModeControl] & kAttrGraphics)) return;
  MarkShownFetches(latchedStart_);
  const auto waiting = static_cast<uint16_t>((crtc_[kCrtcStartHigh] << 8) | crtc_[kCrtcStartLow]);
  if (waiting != latchedStart_) MarkShownFetches(waiting);
}

void Vga::MarkShownFetches(uint16_t start) {
  const GraphicsGeometry g = Geometry();
  int shownRowStart = -1;
  for (int y = 0; y < kGraphicsHeight; ++y) {
    const uint16_t rowStart = g.RowStart(y, start);
    if (rowStart == shownRowStart) continue;
    shownRowStart = rowStart;
    for (int c = 0; c < GraphicsGeometry::kFetchClocks; ++c) {
      const uint32_t at = VramIndex(0, g.PlaneAddress(static_cast<uint16_t>(rowStart + c)));
      shown_[at >> kShownBlockBits] = true;
    }
  }
}

void Vga::ScanOutGraphics(Frame& frame) const {
  frame.width = kGraphicsWidth;
  frame.height = kGraphicsHeight;
  frame.pixels.resize(static_cast<size_t>(kGraphicsWidth) * kGraphicsHeight);
  const GraphicsGeometry g = Geometry();
  constexpr int kFetchClocks = GraphicsGeometry::kFetchClocks;

  // Mode 13h's usual case: doubleword rows of 320 bytes, one frame row each,
  // no split and no wrap in the picture or the panning's bytes.  The rows
  // then follow each other in video memory and the picture is one copy.
  const uint32_t firstRow = g.PlaneAddress(latchedStart_);
  if (g.addressShift == 2 && g.linesPerRow == 2 && g.rowStride * 4 == kGraphicsWidth &&
      2 * (kGraphicsHeight - 1) <= g.lineCompare && pelMask_ == 0xFF &&
      firstRow + (kGraphicsHeight - 1) * kGraphicsWidth + kFetchClocks * 4 <= 0x10000) {
    std::memcpy(frame.pixels.data(), &vram_[firstRow + static_cast<uint32_t>(g.pan)],
                frame.pixels.size());
    return;
  }

  std::array<uint8_t, kFetchClocks * 4> line{};
  int shownRowStart = -1, shownPan = -1;
  uint8_t* out = frame.pixels.data();
  for (int y = 0; y < kGraphicsHeight; ++y, out += kGraphicsWidth) {
    const uint16_t rowStart = g.RowStart(y, latchedStart_);
    const int linePan = g.Split(y) ? g.splitPan : g.pan;
    if (rowStart == shownRowStart && linePan == shownPan) {
      for (int x = 0; x < kGraphicsWidth; x += 32)
        std::memcpy(out + x, out - kGraphicsWidth + x, 32);
      continue;
    }
    shownRowStart = rowStart;
    shownPan = linePan;
    // Each clock fetches the four planes' bytes at one address: adjacent in
    // video memory.  In doubleword mode a line's clocks are adjacent too.
    const uint32_t first = VramIndex(0, g.PlaneAddress(rowStart));
    const uint8_t* src;
    if (g.addressShift == 2 && first + kFetchClocks * 4 <= 0x10000) {
      src = &vram_[first];
    } else {
      uint8_t* px = line.data();
      for (int c = 0; c < kFetchClocks; ++c, px += 4) {
        const uint16_t ma = static_cast<uint16_t>(rowStart + c);
        std::memcpy(px, &vram_[VramIndex(0, g.PlaneAddress(ma))], 4);
      }
      src = line.data();
    }
    src += linePan;
    if (pelMask_ == 0xFF) {
      // In pieces the compiler keeps in vector registers: a 320-byte memcpy
      // may become a string move, slow to start for a line this short.
      for (int x = 0; x < kGraphicsWidth; x += 32) std::memcpy(out + x, src + x, 32);
    } else {
      for (int x = 0; x < kGraphicsWidth; ++x) out[x] = static_cast<uint8_t>(src[x] & pelMask_);
    }
  }
}

namespace {
// The eight dots of a glyph line as bytes of FFh (ink) or 00h, dot 0 first in memory.
constexpr std::array<uint64_t, 256> kDotMasks = [] {
  std::array<uint64_t, 256> masks{};
  for (size_t bits = 0; bits < 256; ++bits) {
    for (int x = 0; x < 8; ++x) {
      if (bits & (0x80u >> x)) masks[bits] |= uint64_t{0xFF} << (8 * x);
    }
  }
  return masks;
}();
constexpr uint64_t kEveryByte = 0x0101010101010101;
static_assert(std::endian::native == std::endian::little, "dot 0 is the lowest byte");
}  // namespace

// Text is drawn line by line, so the line compare, the cursor lines and the
// row height fall where the CRTC puts them.
void Vga::ScanOutText(Frame& frame) const {
  frame.width = kTextWidth;
  frame.height = kTextHeight;
  frame.pixels.resize(static_cast<size_t>(kTextWidth) * kTextHeight);

  const uint8_t* text = memory_.Raw(kTextMemory);
  const uint8_t maxScanLine = crtc_[kCrtcMaxScanLine];
  const int rowHeight = (maxScanLine & kRowScanLinesMask) + 1;
  const int scanDoubling = (maxScanLine & kScanDoubling) ? 2 : 1;
  const int rowStride = 2 * crtc_[kCrtcOffset];
  const int lineCompare = LineCompare();
  const uint8_t modeControl = attr_[kAttrModeControl];
  const bool lineGraphics = modeControl & kAttrLineGraphics;
  // With blinking on, attribute bit 7 makes the cell blink; with it off it is
  // the fourth background bit.
  const bool blinking = modeControl & kAttrBlink;
  const uint8_t backgroundMask = blinking ? 0x07 : 0x0F;
  const bool blinkHidden = blinking && (frames_ / kCharacterBlinkFrames) % 2 == 1;
  const uint8_t colourSelect =
      static_cast<uint8_t>((attr_[kAttrColourSelect] & kColourSelectHigh) << 4);
  auto dacIndex = [&](int colour) {
    return static_cast<uint8_t>(
        (colourSelect | (attr_[static_cast<size_t>(colour)] & kAttrPaletteMask)) & pelMask_);
  };
  // The cursor: at the cell whose address is the cursor location, on lines
  // start .. end of the cell (none if start > end), in the cell's foreground.
  const uint8_t cursorStart = crtc_[kCrtcCursorStart];
  const int cursorFirst = cursorStart & kCursorLineMask;
  const int cursorLast = crtc_[kCrtcCursorEnd] & kCursorLineMask;
  const bool cursorEnabled =
      !(cursorStart & kCursorOff) && cursorFirst <= cursorLast && cursorFirst < rowHeight;
  const bool cursorShown = cursorEnabled && (frames_ / kCursorBlinkFrames) % 2 == 0;
  const uint16_t cursorAddress =
      static_cast<uint16_t>((crtc_[kCrtcCursorHigh] << 8) | crtc_[kCrtcCursorLow]);
  const std::array<Glyph, 256>& font = Font();

  struct Cell {
    const Glyph* glyph;
    uint64_t fg8, bg8;  // the colours in every byte
    uint8_t fg, bg;
    bool ninth, cursor;
  };
  bool cursorOnScreen = false, blinkOnScreen = false;
  std::array<Cell, kTextColumns> cells{};
  int decodedRow = -1;
  uint8_t* out = frame.pixels.data();
  for (int line = 0; line < kTextHeight; ++line, out += kTextWidth) {
    const LineSource source = SourceOfLine(line, rowHeight, scanDoubling, lineCompare);
    const int rowStart = (source.base + source.row * rowStride) & 0xFFFF;
    if (rowStart != decodedRow) {
      decodedRow = rowStart;
      for (int col = 0; col < kTextColumns; ++col) {
        const auto ma = static_cast<uint16_t>(rowStart + col);
        const uint16_t cell = ma & (kTextMemoryWords - 1);
        const uint8_t code = text[2 * cell];
        const uint8_t attribute = text[2 * cell + 1];
        Cell& c = cells[static_cast<size_t>(col)];
        c.glyph = &font[code];
        c.bg = dacIndex((attribute >> 4) & backgroundMask);
        c.fg = blinkHidden && (attribute & 0x80) ? c.bg : dacIndex(attribute & 0x0F);
        c.fg8 = c.fg * kEveryByte;
        c.bg8 = c.bg * kEveryByte;
        c.ninth = lineGraphics && code >= 0xC0 && code <= 0xDF;
        c.cursor = cursorShown && ma == cursorAddress;
        cursorOnScreen |= cursorEnabled && ma == cursorAddress;
        blinkOnScreen |= blinking && (attribute & 0x80);
      }
    }
    // Our glyphs have 16 lines; taller cells are blank below them.
    const int scan = source.scan;
    const bool cursorLine = scan >= cursorFirst && scan <= cursorLast;
    uint8_t* px = out;
    for (const Cell& c : cells) {
      if (c.cursor && cursorLine) {
        std::memset(px, c.fg, kCellWidth);
      } else {
        const uint8_t bits = scan < kCellHeight ? (*c.glyph)[static_cast<size_t>(scan)] : 0;
        const uint64_t ink = kDotMasks[bits];
        const uint64_t dots = (ink & c.fg8) | (~ink & c.bg8);
        std::memcpy(px, &dots, 8);
        px[8] = (c.ninth && (bits & 0x01)) ? c.fg : c.bg;
      }
      px += kCellWidth;
    }
  }
  textCursorOnScreen_ = cursorOnScreen;
  textBlinkOnScreen_ = blinkOnScreen;
}

}  // namespace kalvero
