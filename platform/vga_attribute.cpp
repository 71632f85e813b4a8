// Attribute controller: one port for index and data, told apart by a
// flip-flop that each 3C0h write toggles and each 3DAh read resets to index.
#include "platform/vga.h"
#include "platform/vga_internal.h"

namespace kalvero {
using namespace vga_internal;

void Vga::WriteAttribute(uint8_t value) {
  if (attrFlipFlopData_) {
    WriteRegister(attr_, static_cast<uint8_t>(attrIndex_ & kAttrIndexMask), value);
  } else {
    attrIndex_ = static_cast<uint8_t>(value & (kAttrIndexMask | kPaletteAddressSource));
  }
  attrFlipFlopData_ = !attrFlipFlopData_;
}

}  // namespace kalvero
