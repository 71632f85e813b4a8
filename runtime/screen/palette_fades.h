#pragma once
#include <array>
#include <cstdint>

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {

// Whole-screen colour transitions through the DAC alone: 64 frames each, the
// range written once per frame at the vertical retrace.  Interrupts are masked
// only around each entry's port accesses, so the player keeps running.
class PaletteFades {
 public:
  static constexpr int kFadeFrames = 64;

  explicit PaletteFades(Machine& pc) : pc_(pc) {}

  // DAC entries 0..255 into SavedPalette: the goal of the fades from white.
  void SavePalette();
  void FadeToWhite(uint8_t step);
  void FadeFromWhite(uint8_t step);
  void FadeOut();
  void FadeRangeToWhite(uint8_t first, uint8_t count);
  void FadeRangeFromWhite(uint8_t first, uint8_t count);

  // Red, green, blue per entry; in the range forms WorkPalette[0] is entry `first`.
  const std::array<uint8_t, 768>& WorkPalette() const { return workPalette_; }
  const std::array<uint8_t, 768>& SavedPalette() const { return savedPalette_; }

 private:
  void ReadRange(uint8_t first, int count, uint8_t* into);
  void WriteRange(uint8_t first, int count);
  void WaitRetraceStarted();
  // 64 frames of `change` over the first 3 * count components, each followed
  // by the retrace wait and the DAC write.
  template <typename Change>
  void RunFrames(uint8_t first, int count, Change change);

  Machine& pc_;
  std::array<uint8_t, 768> workPalette_{};
  std::array<uint8_t, 768> savedPalette_{};
};

}  // namespace kalvero::runtime
