// DAC: read and write indices that step after every third component, 6-bit
// components.  A written triplet is held until its blue component and then
// committed as one; a read index fetches its entry at once, so the reads
// return the entry as it was then.  The palettes a mode set loads are in
// vga_palettes.cpp.
#include "platform/vga.h"
#include "platform/vga_internal.h"

namespace kalvero {
using namespace vga_internal;

namespace {
void Fetch(const std::array<uint8_t, 768>& dac, uint8_t index, std::array<uint8_t, 3>& hold) {
  for (size_t c = 0; c < 3; ++c) hold[c] = dac[size_t{index} * 3 + c];
}
}  // namespace

// Either index write starts a new triplet: a partly written one is dropped.
void Vga::SetDacReadIndex(uint8_t value) {
  dacReadIndex_ = value;
  dacStep_ = 0;
  dacLastWasRead_ = true;
  Fetch(dac_, dacReadIndex_, dacReadHold_);
}

void Vga::SetDacWriteIndex(uint8_t value) {
  dacWriteIndex_ = value;
  dacStep_ = 0;
  dacLastWasRead_ = false;
}

void Vga::WriteDacData(uint8_t value) {
  dacWriteHold_[dacStep_] = static_cast<uint8_t>(value & kDacComponentMask);
  if (++dacStep_ == 3) {
    dacStep_ = 0;
    for (size_t c = 0; c < 3; ++c) dac_[size_t{dacWriteIndex_} * 3 + c] = dacWriteHold_[c];
    dacWriteIndex_ = static_cast<uint8_t>(dacWriteIndex_ + 1);
  }
}

uint8_t Vga::ReadDacData() {
  const uint8_t value = dacReadHold_[dacStep_];
  if (++dacStep_ == 3) {
    dacStep_ = 0;
    dacReadIndex_ = static_cast<uint8_t>(dacReadIndex_ + 1);
    Fetch(dac_, dacReadIndex_, dacReadHold_);
  }
  return value;
}

}  // namespace kalvero
