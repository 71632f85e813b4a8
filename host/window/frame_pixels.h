#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/frame.h"

namespace kalvero::host {

// The frame's DAC as 0xFFRRGGBB words (components through DacTo8Bit).
std::array<uint32_t, 256> PaletteArgb(const Frame& frame);

// The frame as width x height 0xFFRRGGBB pixels.
void FrameToArgb(const Frame& frame, std::span<uint32_t> out);

// Draws source rows [rowBegin, rowEnd) of the frame scaled into `place` of a
// 32-bit picture whose rows are `pitch` words apart, nearest-neighbour; target
// rows that repeat a source row are copied rather than drawn again.
// `palette` holds the frame's colours in the target's pixel format.  Returns
// the target rows drawn, [first, last).
struct RowSpan {
  int first = 0, last = 0;
};
RowSpan ScaleFrame(const Frame& frame, const std::array<uint32_t, 256>& palette, uint32_t* target,
                   int pitch, int placeX, int placeY, int placeW, int placeH, int rowBegin,
                   int rowEnd);

// Captures are 640 x 400: the 320 x 200 modes doubled both ways, text mode
// drawn with 8-dot characters (the ninth column of each cell left out, as the
// VGA's 8-dot mode shows it).
inline constexpr int kCaptureWidth = 640;
inline constexpr int kCaptureHeight = 400;
void FrameToCaptureRgb(const Frame& frame, std::span<uint8_t> out);

// The capture as 4:2:0 video in BT.709 TV range: the 640 x 400 Y plane, then
// U and V at 320 x 200.  The values are those ffmpeg's scale filter makes of
// FrameToCaptureRgb's picture (flags=neighbor, out_color_matrix=bt709,
// out_range=tv, format=yuv420p): 15-bit coefficients, and each chroma sample
// from the two pixels of the lower row of its 2 x 2 block.  Made from the
// palette, so a recording need not convert 256000 pixels of RGB a frame.
inline constexpr size_t kCaptureYuvBytes = size_t{kCaptureWidth} * kCaptureHeight * 3 / 2;
void FrameToCaptureYuv(const Frame& frame, std::span<uint8_t> out);

}  // namespace kalvero::host
