#pragma once
#include <cstdint>

#include "platform/memory.h"

namespace kalvero {
class Machine;
}

namespace kalvero::parts::title {

inline constexpr uint16_t kScreenBytes = 64000;
inline constexpr uint16_t kMirrorRow = 150;
inline constexpr uint8_t kMirrorColour = 13;
inline constexpr uint8_t kDotColour = 190;

// A sprite with its top-left corner at (x, y) in a 320-pixel-row buffer,
// skipping 0 pixels.  Nothing at all for y > 199; rows from row 200 on are
// cut.  No horizontal clipping: a pixel past the row's end lands on the next
// row, as callers that keep within the row never see; one past the buffer's
// 64000th byte is dropped, so nothing beyond the buffer is ever written.
void BlitSprite(SegmentView destination, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                const uint8_t* sprite);
// A 2 x 2 block of colour 190 with its top-left corner at (x, y), kept inside
// the buffer as BlitSprite is.
void DrawDot(SegmentView destination, uint16_t x, uint16_t y);
// Rows 0..149 of `source` to the screen; below them the screen mirrors the
// rows above, squashed to half height, wherever the source has colour 13
// (a reflected 0 shows as 13), and keeps its own pixels elsewhere.
void ComposeWithMirror(Machine& pc, uint16_t source, uint16_t mirrorRow = kMirrorRow,
                       uint8_t mirrorColour = kMirrorColour);
// bufferA to bufferB, 64000 bytes.
void CopyBackground(Machine& pc, uint16_t bufferA, uint16_t bufferB);

}  // namespace kalvero::parts::title
