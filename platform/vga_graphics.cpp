// Graphics controller: which plane a CPU read returns.  Write modes 1-3,
// set/reset and the bit mask are not modelled; nothing the show runs uses them.
#include "platform/vga.h"
#include "platform/vga_internal.h"

namespace kalvero {
using namespace vga_internal;

uint8_t Vga::ReadWindow(uint16_t offset) {
  // Chain-4 ignores read map select.
  if (seq_[kSeqMemoryMode] & kChain4) return planes_[offset & 3][offset & 0xFFFC];
  return planes_[gc_[kGcReadMapSelect] & 3][offset];
}

}  // namespace kalvero
