#include "runtime/screen/palette_cross_fade.h"

#include "platform/machine.h"
#include "runtime/screen/dac.h"
#include "runtime/screen/picture_decoder.h"

namespace kalvero::runtime {

namespace {
uint8_t HighByte(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
}  // namespace

void PaletteCrossFade::MorphTargetFromDac() {
  for (int a = 0; a < kColours; ++a) {
    for (int b = 0; b < kColours; ++b) {
      const dac::Colour c = dac::ReadEntry(pc_, static_cast<uint8_t>(b));
      const int k = 3 * (a * kColours + b);
      morphTarget_[k] = c.red;
      morphTarget_[k + 1] = c.green;
      morphTarget_[k + 2] = c.blue;
    }
  }
}

void PaletteCrossFade::MorphStartFromDac() {
  for (int a = 0; a < kColours; ++a) {
    for (int b = 0; b < kColours; ++b) {
      const dac::Colour c = dac::ReadEntry(pc_, static_cast<uint8_t>(a));
      const int k = 3 * (a * kColours + b);
      morphCurrent_[k] = c.red;
      morphCurrent_[k + 1] = c.green;
      morphCurrent_[k + 2] = c.blue;
    }
  }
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
    const auto d = static_cast<int16_t>(morphTarget_[k] - morphCurrent_[k]);
    // 32-bit signed division, truncating toward zero.
    morphDelta_[k] = static_cast<int16_t>(int32_t{d} * 256 / int32_t{MorphSteps});
  }
  for (uint16_t& word : morphCurrent_) word = static_cast<uint16_t>(word * 256);
  LoadDac();
}

bool PaletteCrossFade::MorphStep() {
  if (morphCount_ == MorphSteps) return false;
  for (size_t k = 0; k < morphCurrent_.size(); ++k) {
    morphCurrent_[k] = static_cast<uint16_t>(morphCurrent_[k] + morphDelta_[k]);
  }
  LoadDac();
  ++morphCount_;
  return true;
}

void PaletteCrossFade::LoadDac() {
  for (int entry = 0; entry < 256; ++entry) {
    dac::WriteEntry(pc_, static_cast<uint8_t>(entry), HighByte(morphCurrent_[3 * entry]),
                    HighByte(morphCurrent_[3 * entry + 1]), HighByte(morphCurrent_[3 * entry + 2]));
  }
}

}  // namespace kalvero::runtime
