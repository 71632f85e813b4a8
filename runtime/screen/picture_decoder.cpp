/*
 * Expands the run-length coded rows one after the other and counts the stream bytes taken and the
 * pixels stored, so that the caller can find the palette behind the image and knows how much of
 * the picture is filled.
 */
#include "runtime/screen/picture_decoder.h"

#include <algorithm>

namespace kalvero::runtime {

DecodedPicture DecodePicture(std::span<const uint8_t> stream,
                             std::span<uint8_t, kPicturePixels> destination) {
  size_t in = 0;
  size_t out = 0;
  for (size_t row = 0; row < kPictureHeight; ++row) {
    const size_t rowEnd = out + kPictureWidth;
    while (out < rowEnd) {
      if (in >= stream.size()) return {in, out};
      const uint8_t code = stream[in++];
      // Codes 193..255 give runs of 1..63, so a colour above 192 needs a run even for one pixel.
      if (code <= kLastSinglePixelCode) {
        destination[out++] = code;
        continue;
      }
      if (in >= stream.size()) return {in, out};
      const uint8_t colour = stream[in++];
      // A run never continues into the next row.
      const size_t length = std::min<size_t>(code & 63, rowEnd - out);
      std::fill_n(destination.begin() + static_cast<std::ptrdiff_t>(out), length, colour);
      out += length;
    }
  }
  return {in, out};
}

}  // namespace kalvero::runtime
