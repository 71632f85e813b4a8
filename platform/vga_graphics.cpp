// Graphics controller: the latches every CPU read loads, read modes 0 and 1,
// and the write path: write modes 0-3 with set/reset, data rotate, the
// logical function and the bit mask.
#include <bit>

#include "platform/vga.h"
#include "platform/vga_internal.h"

namespace kalvero {
using namespace vga_internal;

namespace {
// A byte of ones where bit `plane` of a 4-bit plane field is set.
constexpr uint8_t Expand(uint8_t field, int plane) {
  return (field >> plane) & 1 ? uint8_t{0xFF} : uint8_t{0x00};
}
}  // namespace

uint8_t Vga::ReadWindow(uint16_t offset) {
  const bool chain4 = seq_[kSeqMemoryMode] & kChain4;
  const uint16_t at = chain4 ? static_cast<uint16_t>(offset & 0xFFFC) : offset;
  for (int p = 0; p < 4; ++p) latches_[static_cast<size_t>(p)] = planes_[p][at];
  if (gc_[kGcMode] & kReadMode1) return CompareColours();
  // Chain-4 ignores read map select.
  return latches_[chain4 ? offset & 3 : gc_[kGcReadMapSelect] & 3];
}

// Read mode 1: a bit is 1 where every plane in colour don't care matches colour compare.
uint8_t Vga::CompareColours() const {
  uint8_t differ = 0;
  for (int p = 0; p < 4; ++p) {
    if (gc_[kGcColourDontCare] & (1 << p)) {
      differ |=
          static_cast<uint8_t>(latches_[static_cast<size_t>(p)] ^ Expand(gc_[kGcColourCompare], p));
    }
  }
  return static_cast<uint8_t>(~differ);
}

// What a CPU write of `cpu` stores in `plane` (the map mask has let it through).
uint8_t Vga::WriteModeResult(int plane, uint8_t cpu) const {
  const uint8_t latch = latches_[static_cast<size_t>(plane)];
  const uint8_t writeMode = gc_[kGcMode] & kWriteModeMask;
  if (writeMode == 1) return latch;
  const uint8_t rotated = std::rotr(cpu, gc_[kGcDataRotate] & kRotateCountMask);
  const uint8_t setReset = Expand(gc_[kGcSetReset], plane);
  uint8_t data;
  uint8_t mask = gc_[kGcBitMask];
  switch (writeMode) {
    case 0:
      data = (gc_[kGcEnableSetReset] >> plane) & 1 ? setReset : rotated;
      break;
    case 2:
      data = Expand(cpu, plane);
      break;  // CPU bits 0-3, no rotation
    default:  // 3: set/reset through rotated CPU data as a mask
      data = setReset;
      mask &= rotated;
      break;
  }
  switch (gc_[kGcDataRotate] & kFunctionMask) {
    case kFunctionAnd:
      data &= latch;
      break;
    case kFunctionOr:
      data |= latch;
      break;
    case kFunctionXor:
      data ^= latch;
      break;
    default:
      break;
  }
  return static_cast<uint8_t>((data & mask) | (latch & ~mask));
}

void Vga::WriteGraphicsData(uint8_t value) {
  WriteRegister(gc_, gcIndex_, value);
  gcPassThrough_ = (gc_[kGcMode] & kWriteModeMask) == 0 && (gc_[kGcEnableSetReset] & 0x0F) == 0 &&
                   (gc_[kGcDataRotate] & (kRotateCountMask | kFunctionMask)) == 0 &&
                   gc_[kGcBitMask] == 0xFF;
  switch (gcIndex_) {
    case kGcMode:
      // Text mode's own settings (odd/even, no 256-colour shifting) are its text memory.
      if (!(attr_[kAttrModeControl] & kAttrGraphics)) break;
      if (value & kGcOddEven) {
        Report(Unmodelled::kOddEven, "graphics controller", gcIndex_, value, "odd/even addressing");
      }
      if ((value & kGcShiftInterleave) || !(value & kGcShift256)) {
        Report(Unmodelled::kPlanar16, "graphics controller", gcIndex_, value,
               "4- or 16-colour shifting; the picture stays 256-colour");
      }
      break;
    case kGcMisc:
      if ((value & kGcGraphics) && (value & kGcChainOddEven)) {
        Report(Unmodelled::kOddEven, "graphics controller", gcIndex_, value, "chain odd/even");
      }
      if ((value & kGcGraphics) && (value & kMemoryMapMask) >= kMemoryMapB000) {
        Report(Unmodelled::kMemoryMap, "graphics controller", gcIndex_, value,
               "the window at B000h or B800h");
      }
      break;
    default:
      break;
  }
}

}  // namespace kalvero
