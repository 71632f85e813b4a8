#include "host/frame_pixels.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace kalvero::host {

namespace {
constexpr int kTextCellWidth = 9;
constexpr int kCaptureCellWidth = 8;
}  // namespace

std::array<uint32_t, 256> PaletteArgb(const Frame& frame) {
  return frame.PaletteArgb();
}

void FrameToArgb(const Frame& frame, std::span<uint32_t> out) {
  const std::array<uint32_t, 256> palette = frame.PaletteArgb();
  LookUpColours(frame.pixels.data(), std::min(out.size(), frame.pixels.size()), palette.data(),
                out.data());
}

RowSpan ScaleFrame(const Frame& frame, const std::array<uint32_t, 256>& palette, uint32_t* target,
                   int pitch, int placeX, int placeY, int placeW, int placeH, int rowBegin,
                   int rowEnd) {
  rowBegin = std::max(rowBegin, 0);
  rowEnd = std::min(rowEnd, frame.height);
  if (placeW <= 0 || placeH <= 0 || frame.width <= 0 || rowBegin >= rowEnd ||
      frame.pixels.size() < static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height)) {
    return {};
  }
  std::vector<int> sourceColumn(static_cast<size_t>(placeW));
  for (int x = 0; x < placeW; ++x) {
    sourceColumn[x] = static_cast<int>(static_cast<int64_t>(x) * frame.width / placeW);
  }
  // Target row y shows source row y * height / placeH (rounded down).
  auto firstShowing = [&](int row) {
    return static_cast<int>((static_cast<int64_t>(row) * placeH + frame.height - 1) / frame.height);
  };
  RowSpan span{firstShowing(rowBegin), firstShowing(rowEnd)};
  int drawnRow = -1;
  const uint32_t* drawn = nullptr;
  for (int y = span.first; y < span.last; ++y) {
    int sourceRow = static_cast<int>(static_cast<int64_t>(y) * frame.height / placeH);
    uint32_t* out = target + static_cast<ptrdiff_t>(placeY + y) * pitch + placeX;
    if (sourceRow == drawnRow) {
      std::memcpy(out, drawn, static_cast<size_t>(placeW) * sizeof(uint32_t));
      continue;
    }
    const uint8_t* row =
        &frame.pixels[static_cast<size_t>(sourceRow) * static_cast<size_t>(frame.width)];
    for (int x = 0; x < placeW; ++x) out[x] = palette[row[sourceColumn[x]]];
    drawnRow = sourceRow;
    drawn = out;
  }
  return span;
}

void FrameToCaptureRgb(const Frame& frame, std::span<uint8_t> out) {
  if (out.size() < static_cast<size_t>(kCaptureWidth) * kCaptureHeight * 3) return;
  auto palette = PaletteArgb(frame);
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.pixels.size() < static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height)) {
    std::fill(out.begin(), out.end(), 0);
    return;
  }
  bool text = frame.width == kCaptureWidth / kCaptureCellWidth * kTextCellWidth;
  std::vector<int> sourceColumn(kCaptureWidth);
  for (int x = 0; x < kCaptureWidth; ++x) {
    sourceColumn[x] = text ? x / kCaptureCellWidth * kTextCellWidth + x % kCaptureCellWidth
                           : x * frame.width / kCaptureWidth;
  }
  uint8_t* p = out.data();
  for (int y = 0; y < kCaptureHeight; ++y) {
    const uint8_t* row = &frame.pixels[static_cast<size_t>(y * frame.height / kCaptureHeight) *
                                       static_cast<size_t>(frame.width)];
    for (int x = 0; x < kCaptureWidth; ++x) {
      uint32_t c = palette[row[sourceColumn[x]]];
      *p++ = static_cast<uint8_t>(c >> 16);
      *p++ = static_cast<uint8_t>(c >> 8);
      *p++ = static_cast<uint8_t>(c);
    }
  }
}

}  // namespace kalvero::host
