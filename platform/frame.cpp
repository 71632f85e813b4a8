#include "platform/frame.h"

#include <cstring>

namespace kalvero {

std::vector<uint8_t> Frame::ToRgb() const {
  std::vector<uint8_t> rgb(pixels.size() * 3);
  ToRgb(rgb.data());
  return rgb;
}

void Frame::ToRgb(uint8_t* out) const {
  if (pixels.empty()) return;
  // The DAC turned into 8-bit RGB once per frame, an entry padded to four bytes
  // so each pixel is one four-byte store (the spare byte is overwritten next).
  std::array<std::array<uint8_t, 4>, 256> rgbOf{};
  for (size_t i = 0; i < 256; ++i) {
    for (size_t c = 0; c < 3; ++c) rgbOf[i][c] = DacTo8Bit(dac[i * 3 + c]);
  }
  const size_t last = pixels.size() - 1;
  for (size_t i = 0; i < last; ++i, out += 3) std::memcpy(out, rgbOf[pixels[i]].data(), 4);
  std::memcpy(out, rgbOf[pixels[last]].data(), 3);
}

}  // namespace kalvero
