#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/ports.h"

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {

// The module's record of the current unchained mode.  All zero before the
// first ModeXSetMode and after a rejected one, so that the fills draw nothing.
struct ModeXState {
  uint16_t PhysicalPixelWidth = 0;
  uint16_t LogicalByteWidth = 0;
  uint16_t LogicalHeight = 0;
  uint16_t ClipTop = 0;
  uint16_t ClipBottom = 0;
  uint16_t ClipLeftByte = 0;
  uint16_t ClipRightByte = 0;
};

// Unchained 256-colour mode (Mode X): set-up, display start with pel panning,
// and flat-coloured triangles with clipping into any page of VGA memory.
class ModeX {
 public:
  // The shaded emblem part's build selects BIOS mode 13h first; the others
  // turn the 256-colour mode they find into the unchained one.
  enum class Build { kKeepBiosMode, kSetMode13First };

  struct ModeTableEntry {
    uint8_t miscOutput;  // 0: leave the register alone
    uint8_t crtcWriteCount;
    std::array<std::array<uint8_t, 2>, 2> crtcWrites;  // index, value
    uint16_t width;
    uint16_t height;
  };
  static constexpr std::array<ModeTableEntry, 1> ModeTable{{
      // Doubleword addressing off, byte addressing on.
      {0, 2, {{{ports::kCrtcUnderline, 0x00}, {ports::kCrtcModeControl, 0xE3}}}, 320, 200},
  }};
  static constexpr std::array<uint8_t, 4> LeftEdgeMasks{0x0F, 0x0E, 0x0C, 0x08};
  static constexpr std::array<uint8_t, 4> RightEdgeMasks{0x0F, 0x01, 0x03, 0x07};
  static constexpr std::array<uint8_t, 4> PelPanValues{0, 2, 4, 6};
  // Rows the clip window can hold: 65535 div 80 + 1, the narrowest mode.
  static constexpr size_t kMaxRows = 65535 / 80 + 1;

  explicit ModeX(Machine& pc, Build build = Build::kKeepBiosMode) : pc_(pc), build_(build) {}

  void ModeXSetMode(uint16_t mode, uint16_t requestedWidth);
  // Narrows the rows the fills may draw to top..bottom (bottom at most
  // LogicalHeight), so that a program with pages stacked in VGA memory keeps
  // each fill to its own page.  ModeXSetMode opens the window again.
  void ModeXSetClipRows(uint16_t top, uint16_t bottom);
  // Shows VGA memory from pixel (x, y) on; returns as the next vertical retrace begins.
  void ModeXSetStart(uint16_t x, uint16_t y);
  void ModeXFillTriangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
                         uint16_t colour, uint16_t pageOffset);
  // Fills x1..x2 - 1 of row y; expects index 2 (map mask) selected at 3C4h.
  void ModeXFillSpan(int16_t x1, int16_t x2, uint16_t y, uint8_t colour, uint16_t pageOffset);

  const ModeXState& state() const { return state_; }

 private:
  struct Edge;
  Machine& pc_;
  Build build_;
  ModeXState state_;
  // One (left, right) pair per row of the clip window.
  std::array<std::array<int16_t, 2>, kMaxRows> rows_{};
};

}  // namespace kalvero::runtime
