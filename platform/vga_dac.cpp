// DAC: read and write indices that step after every third component, 6-bit
// components.  The palettes a mode set loads are in vga_palettes.cpp.
#include "platform/vga.h"
#include "platform/vga_internal.h"

namespace kalvero {
using namespace vga_internal;

void Vga::SetDacReadIndex(uint8_t value) {
  dacReadIndex_ = value;
  dacStep_ = 0;
  dacLastWasRead_ = true;
}

void Vga::SetDacWriteIndex(uint8_t value) {
  dacWriteIndex_ = value;
  dacStep_ = 0;
  dacLastWasRead_ = false;
}

void Vga::WriteDacData(uint8_t value) {
  dac_[size_t{dacWriteIndex_} * 3 + dacStep_] = static_cast<uint8_t>(value & kDacComponentMask);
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

}  // namespace kalvero
