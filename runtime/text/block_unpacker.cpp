#include "runtime/text/block_unpacker.h"

#include <algorithm>

#include "platform/dos.h"
#include "platform/machine.h"

namespace kalvero::runtime {

namespace {

// A pointer n bytes on, normalised so that a copy from it never wraps inside
// its segment.
FarPtr Advanced(FarPtr p, uint32_t n) {
  uint32_t linear = p.Linear() + n;
  return {static_cast<uint16_t>(linear >> 4), static_cast<uint16_t>(linear & 15)};
}

// A work buffer taken from the heap for one UnpackBlocks call.
class WorkBuffer {
 public:
  explicit WorkBuffer(Dos& dos) : dos_(dos) {
    auto block = dos.Allocate(BlockUnpacker::kWorkBufferParagraphs);
    if (!block.ok()) dos.RunError(run_error::kHeapOverflow);
    segment_ = block.value;
  }
  ~WorkBuffer() { dos_.Free(segment_); }
  WorkBuffer(const WorkBuffer&) = delete;
  WorkBuffer& operator=(const WorkBuffer&) = delete;
  FarPtr start() const { return {segment_, 0}; }

 private:
  Dos& dos_;
  uint16_t segment_ = 0;
};

}  // namespace

uint32_t BlockUnpacker::UnpackBlocks(std::span<const uint8_t> source, FarPtr destination,
                                     uint16_t totalLength, uint16_t headerLength,
                                     uint32_t destinationSize) {
  WorkBuffer packed(pc_.dos());
  WorkBuffer unpacked(pc_.dos());
  Memory& memory = pc_.memory();

  // The length the caller gives may claim more than there is.
  const uint32_t total = std::min<uint32_t>(totalLength, static_cast<uint32_t>(source.size()));
  if (headerLength >= total) return 0;
  uint32_t p = headerLength;
  uint32_t remaining = total - headerLength;
  uint32_t written = 0;
  while (remaining >= 2) {
    uint32_t n = source[p] | (uint32_t{source[p + 1]} << 8);
    p += 2;
    remaining -= 2;
    // A block that runs past the data or past a work buffer is damaged: take
    // what fits and stop after it.
    bool last = false;
    if (n > remaining) {
      n = remaining;
      last = true;
    }
    if (n > kWorkBufferSize) {
      n = kWorkBufferSize;
      last = true;
    }
    memory.WriteBlock(packed.start(), source.data() + p, n);
    uint32_t m = UnpackBlock(packed.start(), unpacked.start(), static_cast<uint16_t>(n));
    if (m > destinationSize - written) {
      m = destinationSize - written;
      last = true;
    }
    memory.Copy(Advanced(destination, written), unpacked.start(), m);
    written += m;
    p += n;
    remaining -= n;
    if (last) break;
  }
  return written;
}

uint16_t BlockUnpacker::UnpackBlock(FarPtr block, FarPtr output, uint16_t n) {
  n = std::min(n, kWorkBufferSize);
  if (n == 0) return 0;
  SegmentView in(pc_.memory(), block.seg);
  SegmentView out(pc_.memory(), output.seg);
  auto byte = [&](uint16_t i) { return in.Get(static_cast<uint16_t>(block.off + i)); };
  auto put = [&](uint16_t o, uint8_t v) { out.Set(static_cast<uint16_t>(output.off + o), v); };
  auto got = [&](uint16_t o) { return out.Get(static_cast<uint16_t>(output.off + o)); };

  if (byte(0) == kStoredMarker) {
    const uint16_t count = static_cast<uint16_t>(n - 1);
    for (uint16_t k = 0; k < count; ++k) put(k, byte(static_cast<uint16_t>(k + 1)));
    return count;
  }
  if (n < 3) return 0;  // not even a flag word

  uint16_t flags = static_cast<uint16_t>((byte(1) << 8) | byte(2));
  int left = 16;
  uint16_t i = 3;
  uint16_t produced = 0;
  // Bytes of output that still fit in the work buffer.
  auto room = [&] { return static_cast<uint16_t>(kWorkBufferSize - produced); };
  while (i < n) {
    if (left == 0) {
      if (n - i < 2) break;
      flags = static_cast<uint16_t>((byte(i) << 8) | byte(static_cast<uint16_t>(i + 1)));
      left = 16;
      i = static_cast<uint16_t>(i + 2);
      if (i >= n) break;
    }
    if ((flags & 0x8000) == 0) {
      if (room() == 0) break;
      put(produced++, byte(i));
      i = static_cast<uint16_t>(i + 1);
    } else {
      if (n - i < 2) break;
      const uint8_t d1 = byte(i);
      const uint8_t d2 = byte(static_cast<uint16_t>(i + 1));
      const uint16_t distance = static_cast<uint16_t>(d1 * 16 + (d2 >> 4));
      if (distance != 0) {
        // A reference to before the start of the output has nothing to copy.
        if (distance > produced) break;
        const uint16_t length = static_cast<uint16_t>((d2 & 15) + 3);
        const uint16_t count = std::min(length, room());
        // Byte by byte, so that a copy may repeat its own output.
        for (uint16_t k = 0; k < count; ++k, ++produced) {
          put(produced, got(static_cast<uint16_t>(produced - distance)));
        }
        if (count < length) break;
        i = static_cast<uint16_t>(i + 2);
      } else {
        if (n - i < 4) break;
        const uint8_t c = byte(static_cast<uint16_t>(i + 2));
        const uint8_t value = byte(static_cast<uint16_t>(i + 3));
        const uint16_t length = static_cast<uint16_t>(d2 * 256 + c + 16);
        const uint16_t count = std::min(length, room());
        for (uint16_t k = 0; k < count; ++k) put(produced++, value);
        if (count < length) break;
        i = static_cast<uint16_t>(i + 4);
      }
    }
    flags = static_cast<uint16_t>(flags << 1);
    --left;
  }
  return produced;
}

}  // namespace kalvero::runtime
