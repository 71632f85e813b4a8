// CRT controller: the write protect of registers 00h-07h, and the start
// address latched once a frame.
#include "platform/vga.h"
#include "platform/vga_internal.h"

namespace kalvero {
using namespace vga_internal;

void Vga::WriteCrtcData(uint8_t value) {
  if (crtcIndex_ <= kCrtcOverflow && (crtc_[kCrtcVerticalRetraceEnd] & kCrtcProtect)) {
    // Protected: only the line compare bit of the overflow register gets through.
    if (crtcIndex_ == kCrtcOverflow) {
      crtc_[kCrtcOverflow] = static_cast<uint8_t>(
          (crtc_[kCrtcOverflow] & ~kOverflowLineCompareBit) | (value & kOverflowLineCompareBit));
    }
    return;
  }
  WriteRegister(crtc_, crtcIndex_, value);
}

// At the start of vertical retrace the card takes the start address (and the
// attribute controller its panning) for the next frame.
void Vga::LatchAtRetrace() {
  uint16_t start = static_cast<uint16_t>((crtc_[kCrtcStartHigh] << 8) | crtc_[kCrtcStartLow]);
  if (start != latchedStart_ || attr_[kAttrPanning] != latchedPanning_) changed_ = true;
  latchedStart_ = start;
  latchedPanning_ = attr_[kAttrPanning];
}

}  // namespace kalvero
