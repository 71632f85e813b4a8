#include "host/study/study_memory.h"

#include "platform/vga.h"

namespace kalvero::host {

namespace {

constexpr int kPlanesGap = 4;
constexpr uint8_t kCrtcOffset = 0x13;
constexpr uint8_t kCrtcUnderline = 0x14;
constexpr uint8_t kCrtcModeControl = 0x17;
constexpr int kScreenRows = 200;

Frame Blank(const Vga& vga, int width, int height) {
  Frame frame;
  frame.width = width;
  frame.height = height;
  frame.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  frame.dac = vga.dac();
  return frame;
}

}  // namespace

Frame PlanePicture(const Vga& vga, int plane) {
  Frame frame = Blank(vga, kLineBytes, kMemoryRows);
  for (int n = 0; n < kPlaneBytes; ++n) {
    frame.pixels[static_cast<size_t>(n)] = vga.plane(plane, static_cast<uint16_t>(n));
  }
  return frame;
}

Frame PlanesPicture(const Vga& vga) {
  const int width = 4 * kLineBytes + 3 * kPlanesGap;
  Frame frame = Blank(vga, width, kMemoryRows);
  for (int p = 0; p < 4; ++p) {
    const int left = p * (kLineBytes + kPlanesGap);
    for (int n = 0; n < kPlaneBytes; ++n) {
      frame.pixels[static_cast<size_t>((n / kLineBytes) * width + left + n % kLineBytes)] =
          vga.plane(p, static_cast<uint16_t>(n));
    }
  }
  return frame;
}

Frame MemoryPicture(const Vga& vga) {
  Frame frame = Blank(vga, 4 * kLineBytes, kMemoryRows);
  for (int n = 0; n < kPlaneBytes; ++n) {
    uint8_t* at = &frame.pixels[static_cast<size_t>(4 * n)];
    for (int p = 0; p < 4; ++p) at[p] = vga.plane(p, static_cast<uint16_t>(n));
  }
  return frame;
}

Rect ShownPage(const Vga& vga) {
  // The plane byte the screen starts at, and the plane bytes a row takes.
  const bool doubleword = vga.crtc(kCrtcUnderline) & 0x40;
  const bool byteMode = vga.crtc(kCrtcModeControl) & 0x40;
  const int shift = doubleword ? 2 : byteMode ? 0 : 1;
  const int first = (vga.latchedStart() << shift) & 0xFFFF;
  const int rowBytes = (2 * vga.crtc(kCrtcOffset)) << shift;
  Rect page;
  page.x = 4 * (first % kLineBytes);
  page.y = first / kLineBytes;
  page.w = 4 * kLineBytes;
  page.h = kScreenRows * rowBytes / kLineBytes;
  return page;
}

Frame PalettePicture(const std::array<uint8_t, 768>& dac, int cell) {
  Frame frame;
  frame.width = frame.height = 16 * cell;
  frame.pixels.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height));
  frame.dac = dac;
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      frame.pixels[static_cast<size_t>(y * frame.width + x)] =
          static_cast<uint8_t>((y / cell) * 16 + x / cell);
    }
  }
  return frame;
}

}  // namespace kalvero::host
