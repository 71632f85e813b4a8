#pragma once
#include <array>
#include <cstdint>

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {

// Cross-fades one 15-colour picture into another through the DAC alone: the
// two are merged into one picture of a * 15 + b, whose 225 entries then move
// from colour a of the first palette to colour b of the second in MorphSteps
// equal 8.8 fixed-point steps.  One cross-fade per program run.
class PaletteCrossFade {
 public:
  static constexpr int kColours = 15;

  explicit PaletteCrossFade(Machine& pc) : pc_(pc) {}

  // Call while the DAC holds the second picture's palette.
  void MorphTargetFromDac();
  // Call while the DAC holds the first picture's palette.
  void MorphStartFromDac();
  // Merges the 64000-byte picture at `second` into the one at `first`, computes
  // the steps and loads the starting palette into the DAC.
  void MorphPrepare(uint16_t first, uint16_t second);
  // One step; false (and nothing changes) once MorphSteps steps are done.
  bool MorphStep();

  static constexpr uint16_t MorphSteps = 30;
  uint16_t MorphCount() const { return morphCount_; }
  const std::array<uint8_t, 768>& MorphTarget() const { return morphTarget_; }
  const std::array<uint16_t, 768>& MorphCurrent() const { return morphCurrent_; }
  const std::array<int16_t, 768>& MorphDelta() const { return morphDelta_; }

 private:
  void LoadDac();

  Machine& pc_;
  std::array<uint8_t, 768> morphTarget_{};
  std::array<uint16_t, 768> morphCurrent_{};
  std::array<int16_t, 768> morphDelta_{};
  uint16_t morphCount_ = 0;
};

}  // namespace kalvero::runtime
