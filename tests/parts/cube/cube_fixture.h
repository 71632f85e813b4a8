#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "artwork/pictures/picture_codec.h"

namespace kalvero::testing {

// The face texture: levels 0..14 in slanted bands; colour a is (4a, 0, 0).
inline artwork::Picture CubeFacePicture() {
  artwork::Picture p;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) p.At(x, y) = static_cast<uint8_t>((x / 13 + y / 11) % 15);
  }
  for (int a = 0; a < 15; ++a) p.SetColour(a, static_cast<uint8_t>(16 * a), 0, 0);
  return p;
}

// The second picture: other bands; colour b is (0, 63, 4b).
inline artwork::Picture CubeSecondPicture() {
  artwork::Picture p;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) p.At(x, y) = static_cast<uint8_t>((2 * (x / 17) + y / 23) % 15);
  }
  for (int b = 0; b < 15; ++b) p.SetColour(b, 0, 252, static_cast<uint8_t>(16 * b));
  return p;
}

// What the cross-fade's merge makes of the two: a * 15 + b, in 65536 bytes.
inline std::vector<uint8_t> MergedCubeTexture() {
  const artwork::Picture first = CubeFacePicture(), second = CubeSecondPicture();
  std::vector<uint8_t> texture(65536, 0);
  for (size_t i = 0; i < 64000; ++i)
    texture[i] = static_cast<uint8_t>(first.pixels[i] * 15 + second.pixels[i]);
  return texture;
}

// A KALVERO.EXE of `size` bytes with the two pictures at their offsets.
inline void WriteCubeContainer(const std::filesystem::path& dir, size_t size = 478685) {
  std::vector<uint8_t> bytes(size, 0);
  auto place = [&](const artwork::Picture& picture, size_t offset) {
    const auto stored = artwork::EncodePicture(picture, artwork::BestStoredSize(picture));
    for (size_t i = 0; i < stored.size() && offset + i < size; ++i) bytes[offset + i] = stored[i];
  };
  place(CubeSecondPicture(), 411281);
  place(CubeFacePicture(), 460617);
  std::ofstream(dir / "KALVERO.EXE", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
}

}  // namespace kalvero::testing
