#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace kalvero::runtime {

// A stored picture: 200 run-length coded rows of 320 pixels, a marker byte,
// then 768 palette bytes of 8-bit components.
inline constexpr size_t kPictureWidth = 320;
inline constexpr size_t kPictureHeight = 200;
inline constexpr size_t kPicturePixels = kPictureWidth * kPictureHeight;
inline constexpr size_t kPicturePaletteBytes = 768;
// Code bytes above this start a run; 0..192 are single pixels.
inline constexpr uint8_t kLastSinglePixelCode = 192;

struct DecodedPicture {
  size_t streamBytes = 0;  // bytes of the image stream taken
  size_t pixels = 0;       // pixels stored, from byte 0 on
  bool complete() const { return pixels == kPicturePixels; }
};

// Decodes the image stream row by row; a run longer than what is left of its
// row is cut at the row's end.  A stream that ends early stops the decoder:
// it never reads past `stream`, and the pixels it did not reach keep their
// values.
DecodedPicture DecodePicture(std::span<const uint8_t> stream,
                             std::span<uint8_t, kPicturePixels> destination);

}  // namespace kalvero::runtime
