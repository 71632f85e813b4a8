/*
 * Builds a 225-colour palette that fades between two 15-colour palettes without touching a pixel.
 * Both palettes are first read from the DAC and spread over the pairs of start and end colour;
 * ComputeSteps then turns them into fixed-point values and steps, and after that Step and
 * SetMorphPalette can alternate. ComputeSteps must run once per pair of reads, because it rescales
 * the start values in place.
 */
#include "parts/morph/morph_palette.h"

#include "runtime/screen/video.h"

namespace kalvero::parts::morph {

namespace {
constexpr int kSteps = 30;
}  // namespace

void MorphPalette::ReadPaletteEnd(runtime::Video& video) {
  for (int j = 0; j < kLevels; ++j) {
    for (int b = 0; b < kLevels; ++b) {
      // Entry 33 = 15 * 2 + 3 takes end colour 3 here and start colour 2 in ReadPaletteStart.
      const auto at = static_cast<size_t>(3 * (kLevels * j + b));
      video.GetDacEntry(static_cast<uint8_t>(b), paletteEnd[at], paletteEnd[at + 1],
                        paletteEnd[at + 2]);
    }
  }
}

void MorphPalette::ReadPaletteStart(runtime::Video& video) {
  for (int a = 0; a < kLevels; ++a) {
    for (int m = 0; m < kLevels; ++m) {
      const auto at = static_cast<size_t>(3 * (kLevels * a + m));
      // The DAC delivers bytes but paletteStart holds words, so the values pass through locals.
      uint8_t red, green, blue;
      video.GetDacEntry(static_cast<uint8_t>(a), red, green, blue);
      paletteStart[at] = red;
      paletteStart[at + 1] = green;
      paletteStart[at + 2] = blue;
    }
  }
}

void MorphPalette::ComputeSteps() {
  for (size_t k = 0; k < paletteStep.size(); ++k) {
    // Must use the plain start value, before the shift below. From 0 to 63 this gives 16128 and a
    // step of 537; 30 steps reach 16110, whose high byte is 62, one level short of the end.
    const auto d = static_cast<int16_t>((paletteEnd[k] - paletteStart[k]) * 256);
    paletteStep[k] = static_cast<int16_t>(d / kSteps);  // truncating toward zero
    paletteStart[k] = static_cast<uint16_t>(paletteStart[k] << 8);
  }
}

void MorphPalette::Step(bool forward) {
  for (size_t k = 0; k < paletteStart.size(); ++k) {
    paletteStart[k] = static_cast<uint16_t>(forward ? paletteStart[k] + paletteStep[k]
                                                    : paletteStart[k] - paletteStep[k]);
  }
}

void MorphPalette::SetMorphPalette(runtime::Video& video) const {
  for (int n = 0; n < kEntries; ++n) {
    const auto at = static_cast<size_t>(3 * n);
    video.SetDacEntry(static_cast<uint8_t>(n), static_cast<uint8_t>(paletteStart[at] >> 8),
                      static_cast<uint8_t>(paletteStart[at + 1] >> 8),
                      static_cast<uint8_t>(paletteStart[at + 2] >> 8));
  }
  // The highest mixed level is 15 * 14 + 14 = 224, so this entry is free.
  video.SetDacEntry(kBlackEntry, 0, 0, 0);
}

}  // namespace kalvero::parts::morph
