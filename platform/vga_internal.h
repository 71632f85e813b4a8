#pragma once
// What the files of the VGA model share: picture geometry and register-file
// access.  Private to platform/vga*.cpp.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/ports.h"

namespace kalvero::vga_internal {

using namespace ports;

// Text memory as the CRTC scans it in mode 03h.
inline constexpr uint32_t kTextMemory = uint32_t{kTextSegment} * 16;
inline constexpr uint32_t kTextMemoryWords = 0x4000;  // B800:0000-7FFF
inline constexpr uint16_t kBlankCell = 0x0720;        // a space, light grey on black

// Picture geometry of the 70 Hz modes.
inline constexpr int kGraphicsWidth = 320;
inline constexpr int kGraphicsHeight = 200;
inline constexpr int kClocksPerLine = 80;
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = 16;
inline constexpr int kTextWidth = kTextColumns * kCellWidth;
inline constexpr int kTextHeight = kTextRows * kCellHeight;

// The text cursor is on for 8 frames and off for 8; blinking cells show for 16
// and hide for 16.
inline constexpr uint32_t kCursorBlinkFrames = 8;
inline constexpr uint32_t kCharacterBlinkFrames = 16;

// Report() of a register without an index (miscellaneous output).
inline constexpr int kNoIndex = -1;

// An index past the register file reads FFh and takes no write, as on a card
// that decodes only the registers it has.
template <size_t N>
uint8_t ReadRegister(const std::array<uint8_t, N>& regs, uint8_t index) {
  return index < N ? regs[index] : 0xFF;
}

template <size_t N>
void WriteRegister(std::array<uint8_t, N>& regs, uint8_t index, uint8_t value) {
  if (index < N) regs[index] = value;
}

}  // namespace kalvero::vga_internal
