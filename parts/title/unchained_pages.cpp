/*
 * Writes 320 x 200 pictures into VGA memory with the four planes addressed separately. The
 * sequencer's map mask decides which planes a CPU write reaches, so both writing routines set it
 * first and leave it changed for their caller. CopyToPlanes relies on the addressing that
 * UnchainedInit sets up.
 */
#include "parts/title/unchained_pages.h"

#include "platform/machine.h"
#include "platform/ports.h"

namespace kalvero::parts::title {

using namespace ports;

namespace {
constexpr uint8_t kByteAddressing = 0xE3;  // CRTC 17h in the unchained mode
constexpr int kPlanes = 4;

// The low byte goes to the index register at port, the high byte to the data register at port + 1.
void WriteIndexed(Machine& pc, uint16_t port, uint8_t index, uint8_t value) {
  pc.Out16(port, static_cast<uint16_t>(index | (value << 8)));
}
}  // namespace

void UnchainedInit(Machine& pc) {
  WriteIndexed(pc, kSequencer, kSeqMemoryMode, kMemoryModeUnchained);
  WriteIndexed(pc, kCrtc, kCrtcUnderline, 0x00);
  WriteIndexed(pc, kCrtc, kCrtcModeControl, kByteAddressing);
  WriteIndexed(pc, kSequencer, kMapMaskIndex, 0x01);
}

void ClearAllPlanes(Machine& pc) {
  WriteIndexed(pc, kSequencer, kMapMaskIndex, kAllPlanes);
  SegmentView vga(pc.memory(), kVgaSegment);
  uint16_t at = 0;
  for (uint32_t word = 0; word < 32768; ++word, at = static_cast<uint16_t>(at + 2)) {
    vga.Set16(at, 0);
  }
}

// Plane 1, word 2 takes source pixels 17 and 21 to plane bytes planeOffset + 4 and + 5. Plane 3
// alone stays enabled on return.
void CopyToPlanes(Machine& pc, uint16_t sourceSegment, uint16_t planeOffset) {
  const SegmentView source(pc.memory(), sourceSegment);
  SegmentView vga(pc.memory(), kVgaSegment);
  for (int plane = 0; plane < kPlanes; ++plane) {
    WriteIndexed(pc, kSequencer, kMapMaskIndex, static_cast<uint8_t>(1 << plane));
    // Two plane bytes a word: source pixels 8w + p and 8w + 4 + p.
    for (uint16_t word = 0; word < kPageBytes / 2; ++word) {
      const auto in = static_cast<uint16_t>(8 * word + plane);
      const auto pair =
          static_cast<uint16_t>(source.Get(in) | (source.Get(static_cast<uint16_t>(in + 4)) << 8));
      vga.Set16(static_cast<uint16_t>(planeOffset + 2 * word), pair);
    }
  }
}

}  // namespace kalvero::parts::title
