#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/clock.h"

namespace kalvero {

// A 6-bit DAC component as 8 bits: 0 -> 0, 63 -> 255, evenly between.
constexpr uint8_t DacTo8Bit(uint8_t v6) {
  return static_cast<uint8_t>(((v6 & 0x3F) * 255 + 31) / 63);
}

// One picture as the monitor shows it: palette indices plus the DAC (6-bit
// components) as they were at the frame start.  Turned into RGB only on demand.
struct Frame {
  int width = 320;              // 320 in the 256-colour modes, 720 in text mode
  int height = 200;             // 200 (rows as the mode shows them) or 400 in text mode
  uint64_t number = 0;          // frame count since power-on
  VirtualTime time = 0;         // virtual time of the frame start
  std::vector<uint8_t> pixels;  // width * height indices (already pel-masked)
  std::array<uint8_t, 768> dac{};

  // 8-bit RGB, three bytes a pixel, each component through DacTo8Bit.
  std::vector<uint8_t> ToRgb() const;
  void ToRgb(uint8_t* out) const;
};

}  // namespace kalvero
