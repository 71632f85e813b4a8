// Sequencer: which planes a CPU write reaches (map mask) and how the window's
// addresses map to them (chain-4 or unchained).
#include "platform/vga.h"
#include "platform/vga_internal.h"

namespace kalvero {
using namespace vga_internal;

void Vga::WriteWindow(uint16_t offset, uint8_t value) {
  changed_ = true;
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

}  // namespace kalvero
