// Stored picture format: run-length coded 320 x 200 rows, marker byte, 768-byte palette.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/screen/picture_decoder.h"

namespace kalvero::artwork {

// The format is the one the show's picture loader reads.
inline constexpr int kPictureWidth = static_cast<int>(runtime::kPictureWidth);
inline constexpr int kPictureHeight = static_cast<int>(runtime::kPictureHeight);
inline constexpr std::size_t kPicturePixels = runtime::kPicturePixels;
inline constexpr std::size_t kPaletteBytes = runtime::kPicturePaletteBytes;
inline constexpr std::uint8_t kPictureMarker = 12;
// Marker plus palette follow the image stream.
inline constexpr std::size_t kPictureTrailerBytes = 1 + kPaletteBytes;
// Code bytes above this start a run; this value itself is a pixel to our decoder
// but a zero-length run to a PCX reader, so the encoder never writes it as a code.
inline constexpr std::uint8_t kLastSingleCode = runtime::kLastSinglePixelCode;
inline constexpr int kMaxRun = 63;

struct Picture {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kPicturePixels, 0);
  std::array<std::uint8_t, kPaletteBytes> palette{};  // 8-bit red, green, blue per entry

  std::uint8_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y * kPictureWidth + x)]; }
  std::uint8_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y * kPictureWidth + x)];
  }
  void SetColour(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const auto i = static_cast<std::size_t>(index) * 3;
    palette[i] = r;
    palette[i + 1] = g;
    palette[i + 2] = b;
  }
};

// The picture's best encoding does not fit the size it must be stored in.
class PictureTooLarge : public std::runtime_error {
 public:
  PictureTooLarge(std::size_t best, std::size_t wanted);
  std::size_t best;
  std::size_t wanted;
};

// Stored size of the shortest encoding (stream, marker and palette).
std::size_t BestStoredSize(const Picture& picture);

// Encodes to exactly storedSize bytes: starts from the shortest encoding and grows
// it by writing runs as single pixels or splitting them.  Throws PictureTooLarge when
// even the shortest does not fit, std::length_error when it cannot be grown that far.
std::vector<std::uint8_t> EncodePicture(const Picture& picture, std::size_t storedSize);

struct DecodedPicture {
  Picture picture;
  std::size_t storedSize = 0;  // stream, marker and palette; later bytes are surplus
};

// The show's decoder, with the palette after the marker.  Empty when the stream
// or the palette runs past the data.
std::optional<DecodedPicture> DecodePicture(std::span<const std::uint8_t> data);

}  // namespace kalvero::artwork
