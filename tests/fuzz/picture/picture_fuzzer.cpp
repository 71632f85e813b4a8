// Drives the stored-picture decoder with arbitrary streams: it must stay
// inside the stream and the 64000-byte destination, and leave every pixel it
// did not reach as it was.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "runtime/screen/picture_decoder.h"

using kalvero::runtime::kPicturePixels;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly sized heap blocks, so the sanitizer sees any step past either end.
  std::vector<uint8_t> stream(data, data + size);
  std::vector<uint8_t> destination(kPicturePixels, 0xA5);
  const auto decoded = kalvero::runtime::DecodePicture(
      stream, std::span<uint8_t, kPicturePixels>(destination.data(), kPicturePixels));
  if (decoded.streamBytes > size || decoded.pixels > kPicturePixels) __builtin_trap();
  for (size_t i = decoded.pixels; i < kPicturePixels; ++i) {
    if (destination[i] != 0xA5) __builtin_trap();
  }
  // Stopping early is only allowed when the stream ran out.
  if (!decoded.complete() && decoded.streamBytes != size) __builtin_trap();
  return 0;
}
