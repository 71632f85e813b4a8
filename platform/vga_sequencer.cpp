// Sequencer: which planes a CPU write reaches (map mask) and how the window's
// addresses map to them (chain-4 or unchained).  What each plane gets is the
// graphics controller's (vga_graphics.cpp).
#include "platform/vga.h"
#include "platform/vga_internal.h"

namespace kalvero {
using namespace vga_internal;

void Vga::WriteWindow(uint16_t offset, uint8_t value) {
  changed_ = true;
  if (!gcPassThrough_) return WriteWindowThroughLatches(offset, value);
  const uint8_t mapMask = seq_[kMapMaskIndex];
  if (seq_[kSeqMemoryMode] & kChain4) {
    const int plane = offset & 3;
    if (mapMask & (1 << plane)) planes_[plane][offset & 0xFFFC] = value;
    return;
  }
  for (int plane = 0; plane < 4; ++plane) {
    if (mapMask & (1 << plane)) planes_[plane][offset] = value;
  }
}

// The same addressing with the graphics controller's write path in between.
void Vga::WriteWindowThroughLatches(uint16_t offset, uint8_t value) {
  const uint8_t mapMask = seq_[kMapMaskIndex];
  if (seq_[kSeqMemoryMode] & kChain4) {
    const int plane = offset & 3;
    if (mapMask & (1 << plane)) planes_[plane][offset & 0xFFFC] = WriteModeResult(plane, value);
    return;
  }
  for (int plane = 0; plane < 4; ++plane) {
    if (mapMask & (1 << plane)) planes_[plane][offset] = WriteModeResult(plane, value);
  }
}

void Vga::WriteSequencerData(uint8_t value) {
  WriteRegister(seq_, seqIndex_, value);
  switch (seqIndex_) {
    case kSeqClockingMode:
      if (value & kSeqUnmodelledClocking) {
        Report(Unmodelled::kClocking, "sequencer", seqIndex_, value,
               "half dot clock, shift by four or screen off");
      }
      break;
    case kSeqCharacterMap:
      if (value != 0)
        Report(Unmodelled::kCharacterMaps, "sequencer", seqIndex_, value, "character maps");
      break;
    case kSeqMemoryMode:
      if (!(value & (kChain4 | kOddEvenOff)) && (attr_[kAttrModeControl] & kAttrGraphics)) {
        Report(Unmodelled::kOddEven, "sequencer", seqIndex_, value, "odd/even addressing");
      }
      break;
    default:
      break;
  }
}

}  // namespace kalvero
