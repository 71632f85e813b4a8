#pragma once
#include <array>

#include "host/window/viewport.h"
#include "platform/frame.h"

namespace kalvero {
class Vga;
}

namespace kalvero::host {

// Pictures of VGA memory in the layout of the 320-pixel unchained mode: 80
// bytes a line, pixel x of a line in plane x mod 4.  Palette indices with the
// DAC as it is now, so they show what a page would look like on screen.
constexpr int kPlaneBytes = 65536;
constexpr int kLineBytes = 80;
constexpr int kMemoryRows = (kPlaneBytes + kLineBytes - 1) / kLineBytes;  // 820, the last in part

// One plane: 80 x 820, byte n at (n mod 80, n div 80).
Frame PlanePicture(const Vga& vga, int plane);
// The four planes side by side with a gap between them, for the window.
Frame PlanesPicture(const Vga& vga);
// The whole 256 KB: 320 x 820, plane p's byte n at (4 (n mod 80) + p, n div 80).
Frame MemoryPicture(const Vga& vga);
// Where the page the monitor shows lies in MemoryPicture: the rows from the
// latched start address on, as many as the screen takes at the CRTC offset.
Rect ShownPage(const Vga& vga);
// The 256 colours as a 16 x 16 grid of swatches of `cell` pixels.
Frame PalettePicture(const std::array<uint8_t, 768>& dac, int cell);

}  // namespace kalvero::host
