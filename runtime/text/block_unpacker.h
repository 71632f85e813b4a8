#pragma once
#include <cstdint>
#include <span>

#include "platform/farptr.h"

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {

// Reader of the packed block format of the font glyphs: stored blocks and
// packed blocks of literals, back references and runs under 16-bit flag words.
// The input is trusted by the format, but a damaged one still never makes the
// unpacker write past its destination or its work buffers: it clamps and stops.
class BlockUnpacker {
 public:
  // Size of each work buffer, and the most one block may hold packed or unpacked.
  static constexpr uint16_t kWorkBufferSize = 20000;
  static constexpr uint16_t kWorkBufferParagraphs = kWorkBufferSize / 16;
  static constexpr uint16_t kStoredMarker = 128;

  explicit BlockUnpacker(Machine& pc) : pc_(pc) {}

  // Unpacks the blocks after the first headerLength bytes of source, up to
  // totalLength bytes of source, into destination, one block after the other.
  // Ends the program with run-time error 203 when the work buffers do not fit
  // in the heap.  Returns the number of bytes written, at most destinationSize.
  uint32_t UnpackBlocks(std::span<const uint8_t> source, FarPtr destination, uint16_t totalLength,
                        uint16_t headerLength, uint32_t destinationSize);

  // Unpacks the n block bytes at block into output; returns the bytes written.
  // Reads at most kWorkBufferSize bytes of block and writes at most as many.
  uint16_t UnpackBlock(FarPtr block, FarPtr output, uint16_t n);

 private:
  Machine& pc_;
};

}  // namespace kalvero::runtime
