#include "platform/vga.h"

#include <algorithm>
#include <cstring>

#include "platform/memory.h"

namespace kalvero {
namespace {

// Sequencer, graphics controller, CRTC and attribute indices the model acts on.
constexpr size_t kSeqMapMask = 0x02;
constexpr size_t kSeqMemoryMode = 0x04;
constexpr uint8_t kChain4 = 0x08;
constexpr size_t kGcReadMapSelect = 0x04;
constexpr size_t kCrtcMaxScanLine = 0x09;
constexpr size_t kCrtcStartHigh = 0x0C;
constexpr size_t kCrtcStartLow = 0x0D;
constexpr size_t kCrtcOverflow = 0x07;
constexpr size_t kCrtcVerticalRetraceEnd = 0x11;
constexpr size_t kCrtcOffset = 0x13;
constexpr size_t kCrtcUnderline = 0x14;
constexpr size_t kCrtcModeControl = 0x17;
constexpr uint8_t kCrtcProtect = 0x80;
constexpr uint8_t kOverflowLineCompareBit = 0x10;
constexpr size_t kAttrModeControl = 0x10;
constexpr size_t kAttrOverscan = 0x11;
constexpr size_t kAttrPanning = 0x13;
constexpr size_t kAttrColourSelect = 0x14;
constexpr uint8_t kAttrIndexMask = 0x1F;
constexpr uint8_t kPaletteAddressSource = 0x20;

constexpr uint8_t kStatusDisplayDisabled = 0x01;
constexpr uint8_t kStatusVerticalRetrace = 0x08;

// Standard register states of the two BIOS modes.
struct ModeRegisters {
  uint8_t misc;
  std::array<uint8_t, 5> seq;
  std::array<uint8_t, 9> gc;
  std::array<uint8_t, 25> crtc;
  std::array<uint8_t, 21> attr;
};

constexpr ModeRegisters kMode13 = {
    0x63,
    {0x03, 0x01, 0x0F, 0x00, 0x0E},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
     0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00},
};

constexpr ModeRegisters kMode03 = {
    0x67,
    {0x03, 0x00, 0x03, 0x00, 0x02},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
     0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00},
};

constexpr uint32_t kTextMemory = 0xB8000;
constexpr uint32_t kTextMemoryWords = 0x4000;  // B800:0000-7FFF
constexpr uint16_t kBlankCell = 0x0720;

// Picture geometry of the 70 Hz modes.
constexpr int kGraphicsWidth = 320;
constexpr int kGraphicsHeight = 200;
constexpr int kClocksPerLine = 80;
constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;
constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;
constexpr int kTextWidth = kTextColumns * kCellWidth;
constexpr int kTextHeight = kTextRows * kCellHeight;

template <size_t N>
uint8_t ReadRegister(const std::array<uint8_t, N>& regs, uint8_t index) {
  return index < N ? regs[index] : 0xFF;
}

template <size_t N>
void WriteRegister(std::array<uint8_t, N>& regs, uint8_t index, uint8_t value) {
  if (index < N) regs[index] = value;
}

}  // namespace

Vga::Vga(Memory& memory) : memory_(memory) { SetMode(0x03); }

bool Vga::Handles(uint16_t port) {
  return (port >= 0x3C0 && port <= 0x3CF) || port == 0x3D4 || port == 0x3D5 || port == 0x3DA;
}

uint8_t Vga::In(uint16_t port, VirtualTime now) {
  switch (port) {
    case 0x3C0: return attrIndex_;
    case 0x3C1: return ReadRegister(attr_, static_cast<uint8_t>(attrIndex_ & kAttrIndexMask));
    case 0x3C4: return seqIndex_;
    case 0x3C5: return ReadRegister(seq_, seqIndex_);
    case 0x3C6: return pelMask_;
    case 0x3C7: return dacLastWasRead_ ? 0x03 : 0x00;
    case 0x3C8: return dacWriteIndex_;
    case 0x3C9: return ReadDacData();
    case 0x3CA: return 0x00;  // feature control
    case 0x3CC: return misc_;
    case 0x3CE: return gcIndex_;
    case 0x3CF: return ReadRegister(gc_, gcIndex_);
    case 0x3D4: return crtcIndex_;
    case 0x3D5: return ReadRegister(crtc_, crtcIndex_);
    case 0x3DA:
      attrFlipFlopData_ = false;
      return InputStatus(now);
    default: return 0xFF;
  }
}

void Vga::Out(uint16_t port, uint8_t value, VirtualTime /*now*/) {
  changed_ = true;
  switch (port) {
    case 0x3C0: WriteAttribute(value); break;
    case 0x3C2: misc_ = value; break;
    case 0x3C4: seqIndex_ = value; break;
    case 0x3C5: WriteRegister(seq_, seqIndex_, value); break;
    case 0x3C6: pelMask_ = value; break;
    case 0x3C7:
      dacReadIndex_ = value;
      dacStep_ = 0;
      dacLastWasRead_ = true;
      break;
    case 0x3C8:
      dacWriteIndex_ = value;
      dacStep_ = 0;
      dacLastWasRead_ = false;
      break;
    case 0x3C9: WriteDacData(value); break;
    case 0x3CE: gcIndex_ = value; break;
    case 0x3CF: WriteRegister(gc_, gcIndex_, value); break;
    case 0x3D4: crtcIndex_ = value; break;
    case 0x3D5: WriteCrtcData(value); break;
    default: break;
  }
}

void Vga::WriteAttribute(uint8_t value) {
  if (attrFlipFlopData_) {
    WriteRegister(attr_, static_cast<uint8_t>(attrIndex_ & kAttrIndexMask), value);
  } else {
    attrIndex_ = static_cast<uint8_t>(value & (kAttrIndexMask | kPaletteAddressSource));
  }
  attrFlipFlopData_ = !attrFlipFlopData_;
}

void Vga::WriteCrtcData(uint8_t value) {
  if (crtcIndex_ <= kCrtcOverflow && (crtc_[kCrtcVerticalRetraceEnd] & kCrtcProtect)) {
    // Protected: only the line compare bit of the overflow register gets through.
    if (crtcIndex_ == kCrtcOverflow) {
      crtc_[kCrtcOverflow] = static_cast<uint8_t>((crtc_[kCrtcOverflow] & ~kOverflowLineCompareBit) |
                                                  (value & kOverflowLineCompareBit));
    }
    return;
  }
  WriteRegister(crtc_, crtcIndex_, value);
}

void Vga::WriteDacData(uint8_t value) {
  dac_[size_t{dacWriteIndex_} * 3 + dacStep_] = static_cast<uint8_t>(value & 0x3F);
  if (++dacStep_ == 3) {
    dacStep_ = 0;
    dacWriteIndex_ = static_cast<uint8_t>(dacWriteIndex_ + 1);
  }
}

uint8_t Vga::ReadDacData() {
  uint8_t value = dac_[size_t{dacReadIndex_} * 3 + dacStep_];
  if (++dacStep_ == 3) {
    dacStep_ = 0;
    dacReadIndex_ = static_cast<uint8_t>(dacReadIndex_ + 1);
  }
  return value;
}

uint8_t Vga::InputStatus(VirtualTime t) {
  const int64_t dot = DotAt(t) % kDotsPerFrame;
  const int64_t line = dot / kDotsPerLine;
  uint8_t status = 0;
  if (line >= kDisplayedLines || dot % kDotsPerLine >= kDisplayedDots) status |= kStatusDisplayDisabled;
  if (line >= kRetraceStartLine && line < kRetraceEndLine) status |= kStatusVerticalRetrace;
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
  mask &= 0x09;
  if (mask == 0) return kNever;
  if (mask == 0x08) {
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

uint8_t Vga::ReadWindow(uint16_t offset) {
  if (seq_[kSeqMemoryMode] & kChain4) return planes_[offset & 3][offset & 0xFFFC];
  return planes_[gc_[kGcReadMapSelect] & 3][offset];
}

void Vga::WriteWindow(uint16_t offset, uint8_t value) {
  changed_ = true;
  const uint8_t mapMask = seq_[kSeqMapMask];
  if (seq_[kSeqMemoryMode] & kChain4) {
    const int plane = offset & 3;
    if (mapMask & (1 << plane)) planes_[plane][offset & 0xFFFC] = value;
    return;
  }
  for (int plane = 0; plane < 4; ++plane) {
    if (mapMask & (1 << plane)) planes_[plane][offset] = value;
  }
}

void Vga::SetMode(uint8_t mode) {
  changed_ = true;
  // Bit 7 asks the BIOS to keep video memory; we clear it on every mode set.
  // Modes other than 13h are set up as 03h.
  mode_ = (mode & 0x7F) == 0x13 ? 0x13 : 0x03;
  const ModeRegisters& regs = mode_ == 0x13 ? kMode13 : kMode03;
  misc_ = regs.misc;
  seq_.fill(0);
  std::copy(regs.seq.begin(), regs.seq.end(), seq_.begin());
  gc_ = regs.gc;
  crtc_ = regs.crtc;
  attr_ = regs.attr;
  seqIndex_ = gcIndex_ = crtcIndex_ = 0;
  attrIndex_ = kPaletteAddressSource;
  attrFlipFlopData_ = false;
  for (auto& plane : planes_) plane.fill(0);
  pelMask_ = 0xFF;
  dacWriteIndex_ = dacReadIndex_ = dacStep_ = 0;
  dacLastWasRead_ = false;
  latchedStart_ = 0;
  latchedPanning_ = attr_[kAttrPanning];
  if (mode_ == 0x13) {
    LoadDefaultPalette256();
  } else {
    LoadEgaPalette();
    uint8_t* text = memory_.Raw(kTextMemory);
    for (uint32_t i = 0; i < kTextMemoryWords; ++i) {
      text[2 * i] = static_cast<uint8_t>(kBlankCell & 0xFF);
      text[2 * i + 1] = static_cast<uint8_t>(kBlankCell >> 8);
    }
  }
}

void Vga::LatchAtRetrace() {
  uint16_t start = static_cast<uint16_t>((crtc_[kCrtcStartHigh] << 8) | crtc_[kCrtcStartLow]);
  if (start != latchedStart_ || attr_[kAttrPanning] != latchedPanning_) changed_ = true;
  latchedStart_ = start;
  latchedPanning_ = attr_[kAttrPanning];
}

bool Vga::TakePictureChanged() {
  bool changed = changed_;
  changed_ = false;
  // Text memory is plain RAM: the memory tells whether it was written.
  if (memory_.TakeTextWritten() && mode_ == 0x03) changed = true;
  return changed;
}

void Vga::ScanOut(Frame& frame) const {
  frame.dac = dac_;
  if (!(attrIndex_ & kPaletteAddressSource)) {
    ScanOutBlank(frame);
  } else if (attr_[kAttrModeControl] & 0x01) {
    ScanOutGraphics(frame);
  } else {
    ScanOutText(frame);
  }
}

// With the palette address source bit clear the attribute controller shows
// only the overscan colour.
void Vga::ScanOutBlank(Frame& frame) const {
  const bool graphics = attr_[kAttrModeControl] & 0x01;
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
  const int rowHeight = (maxScanLine & 0x1F) + 1;
  const int scanDoubling = (maxScanLine & 0x80) ? 2 : 1;
  const int rowStride = 2 * crtc_[kCrtcOffset];
  const bool doubleword = crtc_[kCrtcUnderline] & 0x40;
  const bool byteMode = crtc_[kCrtcModeControl] & 0x40;
  // 256-colour panning counts half pixels; pixels shifted in come from the next clocks.
  const int pan = (latchedPanning_ & 0x0F) / 2;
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
  const bool lineGraphics = modeControl & 0x04;
  // With blinking off, attribute bit 7 is the fourth background bit; with it on
  // we show the blinking cells steadily.
  const uint8_t backgroundMask = (modeControl & 0x08) ? 0x07 : 0x0F;
  const uint8_t colourSelect = static_cast<uint8_t>((attr_[kAttrColourSelect] & 0x0C) << 4);
  auto dacIndex = [&](int colour) {
    return static_cast<uint8_t>((colourSelect | (attr_[static_cast<size_t>(colour)] & 0x3F)) & pelMask_);
  };
  const std::array<Glyph, 256>& font = Font();

  for (int row = 0; row < kTextRows; ++row) {
    for (int col = 0; col < kTextColumns; ++col) {
      const uint16_t cell = static_cast<uint16_t>((latchedStart_ + row * rowStride + col) & (kTextMemoryWords - 1));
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
