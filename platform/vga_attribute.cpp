// Attribute controller: one port for index and data, told apart by a
// flip-flop that each 3C0h write toggles and each 3DAh read resets to index.
#include "platform/vga.h"
#include "platform/vga_internal.h"

namespace kalvero {
using namespace vga_internal;

// The index and the data arrive in separate writes. An index write is kept in attrIndex_ and the
// data write after it goes to the register named there, so attrIndex_ has to survive between the
// two calls.
void Vga::WriteAttribute(uint8_t value) {
  if (attrFlipFlopData_) {
    // attrIndex_ also keeps the palette address source bit, which has to come off before the value
    // can number a register.
    const auto index = static_cast<uint8_t>(attrIndex_ & kAttrIndexMask);
    WriteRegister(attr_, index, value);
    // Runs after the store, so a mode control write is judged by the graphics bit it has just set.
    CheckAttribute(index, value);
  } else {
    attrIndex_ = static_cast<uint8_t>(value & (kAttrIndexMask | kPaletteAddressSource));
  }
  attrFlipFlopData_ = !attrFlipFlopData_;
}

void Vga::CheckAttribute(uint8_t index, uint8_t value) {
  const uint8_t modeControl = attr_[kAttrModeControl];
  const bool graphics = modeControl & kAttrGraphics;
  if (index < kAttrPaletteEntries) {
    // The low four bits should repeat the entry's own number: for entry 5, 05h and 15h pass and
    // 04h is reported.
    if (graphics && (modeControl & kAttr256Colour) && (value & 0x0F) != index) {
      Report(Unmodelled::kPalette256, "attribute", index, value, "the palette in 256 colours");
    }
    return;
  }
  switch (index) {
    case kAttrModeControl:
      if (graphics && !(value & kAttr256Colour)) {
        Report(Unmodelled::kPlanar16, "attribute", index, value,
               "16-colour graphics; the picture stays 256-colour");
      }
      if (value & kAttrMonochrome)
        Report(Unmodelled::kMonochrome, "attribute", index, value, "monochrome");
      if (value & kAttrPaletteBits54) {
        Report(Unmodelled::kPaletteBits54, "attribute", index, value,
               "palette bits 5-4 from colour select");
      }
      break;
    case kAttrOverscan:
      if (value != 0) Report(Unmodelled::kOverscan, "attribute", index, value, "the border colour");
      break;
    case kAttrColourPlaneEnable:
      if ((value & 0x0F) != 0x0F)
        Report(Unmodelled::kColourPlaneEnable, "attribute", index, value, "colour plane enable");
      break;
    case kAttrPanning: {
      // 9-dot text counts 8, 0, 1 .. 7; 8-dot text 0 .. 7.
      const uint8_t none = (seq_[kSeqClockingMode] & kEightDotClock) ? 0 : kTextPanningNone;
      // Judged by the mode control and clocking mode held at this moment, so the order of register
      // writes decides whether a value is reported.
      if (!graphics && (value & kPanningMask) != none) {
        Report(Unmodelled::kTextPanning, "attribute", index, value, "panning in text mode");
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace kalvero
