/*
 * Moves 320 x 200 pictures into unchained VGA pages and picks and times the page shown.
 * LinearToPlanar sorts a linear picture by plane, the order that CopyPlanarToPage and
 * RestoreRectangle expect of their source. Both copies select one plane at a time and return with
 * only plane 3 enabled, so drawing code that follows has to set the map mask itself.
 */
#include "runtime/modex/planar_pages.h"

#include "platform/machine.h"
#include "platform/ports.h"

namespace kalvero::runtime {

using namespace ports;

namespace {
constexpr int kPlanes = 4;
}  // namespace

void PlanarPages::SetDisplayStart(uint16_t pageOffset) {
  pc_.Out16(kCrtc, IndexData(kCrtcStartHigh, static_cast<uint8_t>(pageOffset >> 8)));
  pc_.Out16(kCrtc, IndexData(kCrtcStartLow, static_cast<uint8_t>(pageOffset)));
}

bool PlanarPages::InVerticalRetrace() {
  return pc_.In(kInputStatus) & kVerticalRetrace;
}

// The first wait lets a blank already under way pass, so that the second ends at a fresh one. Bit
// 0 is also set in horizontal blanking, so this may be only a line away.
void PlanarPages::WaitBlankStart() {
  pc_.InWhile(kInputStatus, kDisplayDisabled, kDisplayDisabled);
  pc_.InWhile(kInputStatus, kDisplayDisabled, 0);
}

void PlanarPages::LinearToPlanar(uint16_t sourceSegment, uint16_t destinationSegment) {
  const SegmentView source(pc_.memory(), sourceSegment);
  SegmentView destination(pc_.memory(), destinationSegment);
  uint16_t out = 0;
  for (uint16_t plane = 0; plane < kPlanes; ++plane) {
    // Plane 1 reads pixels 1, 5, 9 and so on; pixel 5 lands at 16000 + 1 = 16001.
    for (uint16_t in = plane; in < 64000; in = static_cast<uint16_t>(in + 4)) {
      destination.Set(out++, source.Get(in));
    }
  }
}

void PlanarPages::SelectPlane(int plane) {
  pc_.Out16(kSequencer, static_cast<uint16_t>(kMapMaskIndex | ((1 << plane) << 8)));
}

void PlanarPages::CopyPlanarToPage(uint16_t sourceSegment, uint16_t pageOffset) {
  const SegmentView source(pc_.memory(), sourceSegment);
  SegmentView vga(pc_.memory(), kVgaSegment);
  for (int plane = 0; plane < kPlanes; ++plane) {
    SelectPlane(plane);
    const uint16_t block = static_cast<uint16_t>(plane * kPlaneBytes);
    if (source.direct()) {
      // Reads of plain memory have no effect, so word by word is byte by
      // byte: one block.
      pc_.memory().Copy({kVgaSegment, pageOffset}, {sourceSegment, block}, kPlaneBytes);
      continue;
    }
    for (uint16_t i = 0; i < kPlaneBytes; i = static_cast<uint16_t>(i + 2)) {
      vga.Set16(static_cast<uint16_t>(pageOffset + i),
                source.Get16(static_cast<uint16_t>(block + i)));
    }
  }
}

void PlanarPages::RestoreRectangle(uint16_t minX, uint16_t maxX, uint16_t minY, uint16_t maxY,
                                   uint16_t sourceSegment, uint16_t pageOffset) {
  // The 8 adds two columns to (maxX - minX) div 4, enough for any alignment: 5..10 gives 13 >> 2 =
  // 3 bytes from column 1, pixels 4..15.
  const uint16_t width = static_cast<uint16_t>((maxX + 8 - minX) >> 2);
  const uint16_t column = static_cast<uint16_t>(minX >> 2);
  const uint16_t rows = static_cast<uint16_t>(maxY + 1 - minY);
  const uint16_t start = static_cast<uint16_t>(minY * kRowBytes + column);
  for (int plane = 0; plane < kPlanes; ++plane) {
    SelectPlane(plane);
    // Only the source moves on by a block per plane; in VGA memory the four planes share the same
    // offsets.
    uint16_t s = static_cast<uint16_t>(start + plane * kPlaneBytes);
    uint16_t d = static_cast<uint16_t>(start + pageOffset);
    for (uint16_t row = 0; row < rows; ++row) {
      // A forward byte copy, each offset wrapping in its segment.
      pc_.memory().Copy({kVgaSegment, d}, {sourceSegment, s}, width);
      s = static_cast<uint16_t>(s + kRowBytes);
      d = static_cast<uint16_t>(d + kRowBytes);
    }
  }
}

}  // namespace kalvero::runtime
