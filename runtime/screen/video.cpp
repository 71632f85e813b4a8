/*
 * Sets and restores the BIOS video mode, waits for the retrace, passes single DAC entries on and
 * draws pixels and lines straight into video memory. DrawLine is the only drawing routine that
 * checks its coordinates; it hands points and straight lines to PutPixel, DrawVLine and DrawHLine
 * and steps through slanted ones itself. The saved mode is the only state kept, so SetMode13 has
 * to come before RestoreMode.
 */
#include "runtime/screen/video.h"

#include <algorithm>
#include <utility>

#include "platform/machine.h"
#include "platform/ports.h"
#include "runtime/screen/dac.h"

namespace kalvero::runtime {

using namespace ports;

namespace {

// The cast wraps modulo 65536: (5, 2) gives 645, (-1, 0) gives 65535.
uint16_t PixelOffset(int16_t x, int16_t y) {
  return static_cast<uint16_t>(y * 320 + x);
}
}  // namespace

void Video::SetMode13() {
  Registers r;
  r.ax = 0x0F00;
  pc_.Int(0x10, r);
  savedMode_ = r.al();
  r.ax = 0x0013;
  pc_.Int(0x10, r);
}

void Video::RestoreMode() {
  Registers r;
  // AH stays 0, which selects the BIOS function that sets the mode in AL.
  r.ax = savedMode_;
  pc_.Int(0x10, r);
}

void Video::WaitRetrace() {
  pc_.InWhile(kInputStatus, kVerticalRetrace, kVerticalRetrace);
  pc_.InWhile(kInputStatus, kVerticalRetrace, 0);
}

void Video::SetDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  dac::WriteEntry(pc_, index, red, green, blue);
}

void Video::GetDacEntry(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue) {
  dac::Colour c = dac::ReadEntry(pc_, index);
  red = c.red;
  green = c.green;
  blue = c.blue;
}

void Video::PutPixel(int16_t x, int16_t y, uint8_t colour) {
  SegmentView vram(pc_.memory(), kVideoSegment);
  vram.Set(PixelOffset(x, y), colour);
}

void Video::DrawHLine(int16_t x1, int16_t x2, int16_t y, uint8_t colour) {
  SegmentView vram(pc_.memory(), kVideoSegment);
  uint16_t at = PixelOffset(std::min(x1, x2), y);
  // Held in 32 bits, because ends at -32768 and 32767 span 65536 pixels.
  int32_t left = std::max(x1, x2) - std::min(x1, x2) + 1;
  // Word stores on even addresses; an odd first and an odd last pixel singly.
  if (at & 1) {
    vram.Set(at++, colour);
    --left;
  }
  const auto pair = static_cast<uint16_t>(colour | (colour << 8));
  // From x 3 to 8 on row 0, pixel 3 is set alone, then the pairs 4-5 and 6-7, then 8 alone.
  for (; left >= 2; left -= 2, at = static_cast<uint16_t>(at + 2)) vram.Set16(at, pair);
  if (left) vram.Set(at, colour);
}

void Video::DrawVLine(int16_t x, int16_t y1, int16_t y2, uint8_t colour) {
  SegmentView vram(pc_.memory(), kVideoSegment);
  uint16_t at = PixelOffset(x, std::min(y1, y2));
  for (int32_t left = std::max(y1, y2) - std::min(y1, y2) + 1; left > 0; --left) {
    vram.Set(at, colour);
    at = static_cast<uint16_t>(at + 320);
  }
}

void Video::DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  // Unsigned compare: negative coordinates are rejected with the rest.
  if (static_cast<uint16_t>(x1) > 319 || static_cast<uint16_t>(x2) > 319 ||
      static_cast<uint16_t>(y1) > 199 || static_cast<uint16_t>(y2) > 199) {
    return;
  }
  // A single point has to leave here: with dy 0 the steep loop below would take nothing from e and
  // never end.
  if (x1 == x2) {
    if (y1 == y2) {
      PutPixel(x1, y1, colour);
    } else {
      DrawVLine(x1, y1, y2, colour);
    }
    return;
  }
  if (y1 == y2) {
    DrawHLine(x1, x2, y1, colour);
    return;
  }
  // Ordered top to bottom, so that dy is positive and only x needs a direction.
  if (y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  SegmentView vram(pc_.memory(), kVideoSegment);
  const auto dy = static_cast<int16_t>(y2 - y1);
  const auto dx = static_cast<int16_t>(x2 - x1);
  const auto adx = static_cast<int16_t>(dx < 0 ? -dx : dx);
  const int16_t sx = dx > 0 ? 1 : -1;
  int16_t x = x1;
  int16_t y = y1;
  if (adx > dy) {
    // Flatter lines set one pixel per column; e loses dy each time and regains adx for each row
    // moved down.
    auto e = static_cast<int16_t>(adx / 2);
    for (int16_t n = 0; n <= adx; ++n) {
      vram.Set(PixelOffset(x, y), colour);
      x = static_cast<int16_t>(x + sx);
      while (e < 0) {
        ++y;
        e = static_cast<int16_t>(e + adx);
      }
      e = static_cast<int16_t>(e - dy);
    }
  } else {
    // Here one pixel is set per row; e gains adx each time and gives back dy for each column
    // moved.
    auto e = static_cast<int16_t>(static_cast<int16_t>(-dy) >> 1);
    for (int16_t n = 0; n <= dy; ++n) {
      vram.Set(PixelOffset(x, y), colour);
      while (e >= 0) {
        x = static_cast<int16_t>(x + sx);
        e = static_cast<int16_t>(e - dy);
      }
      ++y;
      e = static_cast<int16_t>(e + adx);
    }
  }
}

}  // namespace kalvero::runtime
