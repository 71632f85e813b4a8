#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace kalvero::runtime {
class Video;
}

namespace kalvero::parts::morph {

// The mix of the two pictures in the DAC: combined level n = 15 a + b shows
// start colour a at first and end colour b after 30 steps, in 8.8 fixed point.
class MorphPalette {
 public:
  static constexpr int kLevels = 15;
  static constexpr int kEntries = kLevels * kLevels;  // 225
  static constexpr int kComponents = 3 * kEntries;    // 675
  static constexpr uint8_t kBlackEntry = 225;

  // Call while the DAC holds the end picture's palette: entry 15 j + b gets
  // colour b.
  void ReadPaletteEnd(runtime::Video& video);
  // Call while the DAC holds the start picture's palette: entry 15 a + m gets
  // colour a, the plain value in the low half of each word.
  void ReadPaletteStart(runtime::Video& video);
  // The steps ((end - start) << 8) / 30, truncated; then the start in 8.8.
  void ComputeSteps();
  // Adds (forward) or subtracts one step on every component.
  void Step(bool forward);
  // DAC entries 0..224 from the high bytes of paletteStart, 225 black.
  void SetMorphPalette(runtime::Video& video) const;

  std::array<uint8_t, kComponents> paletteEnd{};
  std::array<uint16_t, kComponents> paletteStart{};
  std::array<int16_t, kComponents> paletteStep{};
};

}  // namespace kalvero::parts::morph
