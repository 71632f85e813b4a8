/*
 * Draws sprites and dots into 320 x 200 byte-per-pixel buffers and shows a buffer with a squeezed
 * reflection in its lower rows. Drawn pixels go through PutInside, which drops offsets past the
 * picture. After each composed frame, CopyBackground wipes the drawing from the work buffer.
 */
#include "parts/title/logo_drawing.h"

#include "platform/machine.h"
#include "platform/ports.h"

namespace kalvero::parts::title {

namespace {
constexpr uint16_t kRowBytes = 320;
constexpr uint16_t kRows = 200;

void PutInside(SegmentView& destination, uint16_t at, uint8_t colour) {
  if (at < kScreenBytes) destination.Set(at, colour);
}
}  // namespace

void BlitSprite(SegmentView destination, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                const uint8_t* sprite) {
  // A negative y arrives as a large unsigned value and ends here. The row tests also prevent
  // 16-bit wrapping: row 205 starts at 65600, which would become 64, in the top row.
  if (y >= kRows) return;
  for (uint16_t row = 0; row < height && y + row < kRows; ++row) {
    const auto start = static_cast<uint16_t>((y + row) * kRowBytes + x);
    for (uint16_t column = 0; column < width; ++column) {
      const uint8_t colour = sprite[row * width + column];
      if (colour != 0) PutInside(destination, static_cast<uint16_t>(start + column), colour);
    }
  }
}

void DrawDot(SegmentView destination, uint16_t x, uint16_t y) {
  const auto at = static_cast<uint16_t>(y * kRowBytes + x);
  PutInside(destination, at, kDotColour);
  PutInside(destination, static_cast<uint16_t>(at + 1), kDotColour);
  PutInside(destination, static_cast<uint16_t>(at + kRowBytes), kDotColour);
  PutInside(destination, static_cast<uint16_t>(at + kRowBytes + 1), kDotColour);
}

// mirrorRow must lie from 133 to 200: below 133, screen row 199 would reflect a negative source
// row.
void ComposeWithMirror(Machine& pc, uint16_t source, uint16_t mirrorRow, uint8_t mirrorColour) {
  Memory& memory = pc.memory();
  memory.Copy({ports::kVgaSegment, 0}, {source, 0}, uint32_t{mirrorRow} * kRowBytes);
  const SegmentView from(memory, source);
  SegmentView screen(memory, ports::kVgaSegment);
  // Screen row y reflects source row 3 * mirrorRow - 1 - 2y: 149 at 150, 51 at 199.
  const int reflectBase = 3 * mirrorRow - 1;
  for (int y = mirrorRow; y < kRows; ++y) {
    const auto row = static_cast<uint16_t>(y * kRowBytes);
    const auto reflected = static_cast<uint16_t>((reflectBase - 2 * y) * kRowBytes);
    for (uint16_t x = 0; x < kRowBytes; ++x) {
      // Other colours are not written, so the screen must already hold the rest of the lower
      // picture.
      if (from.Get(static_cast<uint16_t>(row + x)) != mirrorColour) continue;
      const uint8_t above = from.Get(static_cast<uint16_t>(reflected + x));
      // A 0 above writes the mirror colour again, which wipes the last frame's reflection.
      screen.Set(static_cast<uint16_t>(row + x), above != 0 ? above : mirrorColour);
    }
  }
}

void CopyBackground(Machine& pc, uint16_t bufferA, uint16_t bufferB) {
  pc.memory().Copy({bufferB, 0}, {bufferA, 0}, kScreenBytes);
}

}  // namespace kalvero::parts::title
