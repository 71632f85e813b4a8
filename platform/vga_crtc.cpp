// CRT controller: the write protect of registers 00h-07h, the line compare,
// the start address latched once a frame, and what the model leaves out
// (its timing is fixed; see vga_scanout.cpp).
#include "platform/vga.h"
#include "platform/vga_internal.h"

namespace kalvero {
using namespace vga_internal;

namespace {
constexpr uint8_t kVerticalInterruptBits = 0x30;  // 11h bits 4-5: clear, disable
constexpr uint8_t kVerticalInterruptOn = 0x10;    //   not clearing and not disabled
constexpr uint8_t kRetraceEndMask = 0x0F;         // 11h bits 0-3

// The bits of each register that set the frame's timing, which the model keeps fixed.
constexpr uint8_t TimingBits(uint8_t index) {
  switch (index) {
    case 0x00:
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x06:
    case kCrtcVerticalRetraceStart:
    case kCrtcVerticalDisplayEnd:
    case kCrtcVerticalBlankStart:
    case kCrtcVerticalBlankEnd:
      return 0xFF;
    case kCrtcOverflow:
      return static_cast<uint8_t>(~kOverflowLineCompareBit);
    case kCrtcMaxScanLine:
      return kVerticalBlankBit9;
    case kCrtcVerticalRetraceEnd:
      return kRetraceEndMask;
    default:
      return 0x00;
  }
}
}  // namespace

void Vga::WriteCrtcData(uint8_t value) {
  if (crtcIndex_ <= kCrtcOverflow && (crtc_[kCrtcVerticalRetraceEnd] & kCrtcProtect)) {
    // Protected: only the line compare bit of the overflow register gets through.
    if (crtcIndex_ == kCrtcOverflow) {
      crtc_[kCrtcOverflow] = static_cast<uint8_t>(
          (crtc_[kCrtcOverflow] & ~kOverflowLineCompareBit) | (value & kOverflowLineCompareBit));
    }
    return;
  }
  if (crtcIndex_ >= kCrtcRegisters) return;
  const uint8_t before = crtc_[crtcIndex_];
  crtc_[crtcIndex_] = value;
  if ((before ^ value) & TimingBits(crtcIndex_)) {
    Report(Unmodelled::kTiming, "CRTC", crtcIndex_, value,
           "timing; the frame stays 449 lines of 800 dots, 400 shown");
  }
  switch (crtcIndex_) {
    case kCrtcVerticalRetraceEnd:
      if ((value & kVerticalInterruptBits) == kVerticalInterruptOn) {
        Report(Unmodelled::kRetraceInterrupt, "CRTC", crtcIndex_, value,
               "the vertical retrace interrupt");
      }
      break;
    case kCrtcPresetRowScan:
      if (value != 0)
        Report(Unmodelled::kPresetRowScan, "CRTC", crtcIndex_, value,
               "preset row scan, byte panning");
      break;
    case kCrtcCursorEnd:
      if (value & kCursorSkewMask)
        Report(Unmodelled::kCursorSkew, "CRTC", crtcIndex_, value, "cursor skew");
      break;
    case kCrtcUnderline:
      if (value & kCountByFour)
        Report(Unmodelled::kAddressCounting, "CRTC", crtcIndex_, value, "count by four");
      break;
    case kCrtcModeControl:
      if ((value & kNoCompatAddressing) != kNoCompatAddressing ||
          (value & (kLineCountByTwo | kCountByTwo))) {
        Report(Unmodelled::kAddressCounting, "CRTC", crtcIndex_, value,
               "CGA/Hercules addressing or counting by two");
      }
      if (!(value & kSyncEnable))
        Report(Unmodelled::kTiming, "CRTC", crtcIndex_, value, "sync off");
      break;
    default:
      break;
  }
}

// The scan line after which the row address restarts at 0: 18h with bit 8 in
// 07h bit 4 and bit 9 in 09h bit 6.
uint16_t Vga::LineCompare() const {
  return static_cast<uint16_t>(crtc_[kCrtcLineCompare] |
                               (crtc_[kCrtcOverflow] & kOverflowLineCompareBit) << 4 |
                               (crtc_[kCrtcMaxScanLine] & kMaxScanLineCompareBit) << 3);
}

// At the start of vertical retrace the card takes the start address for the
// next frame; the frame counter drives the cursor and blink rates.
void Vga::LatchAtRetrace() {
  uint16_t start = static_cast<uint16_t>((crtc_[kCrtcStartHigh] << 8) | crtc_[kCrtcStartLow]);
  if (start != latchedStart_) changed_ = true;
  latchedStart_ = start;
  ++frames_;
  // The cursor changes every 8 frames, blinking cells every 16.
  if (!(attr_[kAttrModeControl] & kAttrGraphics) &&
      ((textCursorOnScreen_ && frames_ % kCursorBlinkFrames == 0) ||
       (textBlinkOnScreen_ && frames_ % kCharacterBlinkFrames == 0))) {
    changed_ = true;
  }
}

}  // namespace kalvero
