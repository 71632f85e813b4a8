#pragma once
#include <cstdint>

namespace kalvero {
class Machine;
}

namespace kalvero::parts::title {

// The scroll's picture pages in the unchained 256-colour layout: 80 bytes a
// row and plane, pixel x in plane x mod 4 at byte x div 4.
inline constexpr uint16_t kPageBytes = 16000;
inline constexpr uint16_t kRowBytes = 80;

// Four planes from the BIOS mode 13h, which stays set: byte addressing, one
// plane per CPU byte.  Leaves plane 0 enabled for writing.
void UnchainedInit(Machine& pc);
// Every plane enabled, then all 64 KiB of the window zeroed in words.
void ClearAllPlanes(Machine& pc);
// The linear 320 x 200 picture at sourceSegment:0000 into the page that
// starts at planeOffset: plane byte planeOffset + m := source byte 4m + p.
void CopyToPlanes(Machine& pc, uint16_t sourceSegment, uint16_t planeOffset);

}  // namespace kalvero::parts::title
