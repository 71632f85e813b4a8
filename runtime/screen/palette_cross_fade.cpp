/*
 * Fades one 15-colour picture into another by changing only the palette. Each pair of pixels
 * becomes one index, a * 15 + b, whose entry starts at colour a and ends at colour b. Both FromDac
 * calls must come before MorphPrepare, which merges the pixels and overwrites the DAC; MorphStep
 * then moves the palette on until it returns false.
 */
#include "runtime/screen/palette_cross_fade.h"

#include "platform/machine.h"
#include "runtime/screen/dac.h"
#include "runtime/screen/picture_decoder.h"

namespace kalvero::runtime {

namespace {
uint8_t HighByte(uint16_t v) {
  return static_cast<uint8_t>(v >> 8);
}

// For every pair (a, b) of colours 0..14: entry a * 15 + b of `table` := the
// DAC entry `pick(a, b)`.
template <typename Table, typename Pick>
void PairsFromDac(Machine& pc, Table& table, Pick pick) {
  for (int a = 0; a < PaletteCrossFade::kColours; ++a) {
    for (int b = 0; b < PaletteCrossFade::kColours; ++b) {
      const dac::Colour c = dac::ReadEntry(pc, static_cast<uint8_t>(pick(a, b)));
      const int k = 3 * (a * PaletteCrossFade::kColours + b);
      table[k] = c.red;
      table[k + 1] = c.green;
      table[k + 2] = c.blue;
    }
  }
}
}  // namespace

void PaletteCrossFade::MorphTargetFromDac() {
  PairsFromDac(pc_, morphTarget_, [](int, int b) { return b; });
}

void PaletteCrossFade::MorphStartFromDac() {
  PairsFromDac(pc_, morphCurrent_, [](int a, int) { return a; });
}

void PaletteCrossFade::MorphPrepare(uint16_t first, uint16_t second) {
  SegmentView into(pc_.memory(), first);
  SegmentView from(pc_.memory(), second);
  for (uint16_t i = 0; i < kPicturePixels; ++i) {
    const uint8_t a = into.Get(i);
    // 8-bit, as first * 16 - first + second.
    into.Set(i, static_cast<uint8_t>(a * 16 - a + from.Get(i)));
  }
  for (size_t k = 0; k < morphCurrent_.size(); ++k) {
    // Signed, as a target darker than the start gives a negative step.
    const auto d = static_cast<int16_t>(morphTarget_[k] - morphCurrent_[k]);
    // 32-bit signed division, truncating toward zero.
    morphDelta_[k] = static_cast<int16_t>(int32_t{d} * 256 / int32_t{MorphSteps});
  }
  // Scaled to 8.8 fixed point only now, since the differences above need the plain DAC values.
  for (uint16_t& word : morphCurrent_) word = static_cast<uint16_t>(word * 256);
  LoadDac();
}

bool PaletteCrossFade::MorphStep() {
  if (morphCount_ == MorphSteps) return false;
  for (size_t k = 0; k < morphCurrent_.size(); ++k) {
    // A negative delta works through 16-bit wrapping: 0x1000 with -40 gives 0x0FD8.
    morphCurrent_[k] = static_cast<uint16_t>(morphCurrent_[k] + morphDelta_[k]);
  }
  LoadDac();
  ++morphCount_;
  return true;
}

void PaletteCrossFade::LoadDac() {
  for (int entry = 0; entry < 256; ++entry) {
    // The high byte is the whole DAC level: 0x1F80 loads 31.
    dac::WriteEntry(pc_, static_cast<uint8_t>(entry), HighByte(morphCurrent_[3 * entry]),
                    HighByte(morphCurrent_[3 * entry + 1]), HighByte(morphCurrent_[3 * entry + 2]));
  }
}

}  // namespace kalvero::runtime
