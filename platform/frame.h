#pragma once
#include <array>
#include <cstddef>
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
  // The DAC as 0xFFRRGGBB words, and the picture as one such word a pixel.
  std::array<uint32_t, 256> PaletteArgb() const;
  void ToArgb(uint32_t* out) const;
  // The same picture on the monitor: size, colours and pixels, whatever the
  // frame's number and time.
  bool ShowsTheSameAs(const Frame& other) const {
    return width == other.width && height == other.height && dac == other.dac &&
           pixels == other.pixels;
  }
};

// out[i] = palette[indices[i]] for i < count: with the host's vector gather
// where it has one, else the portable loop; both give the same words.
void LookUpColours(const uint8_t* indices, size_t count, const uint32_t* palette, uint32_t* out);
void LookUpColoursPortable(const uint8_t* indices, size_t count, const uint32_t* palette,
                           uint32_t* out);

}  // namespace kalvero
