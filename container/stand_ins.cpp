/*
 * Builds placeholder blobs from a BlobEntry alone. MakeStandIn picks a builder by the entry's
 * format, and the builders share no state, so calls may come in any order. A module that does not
 * fit its entry, or a format with no builder, ends in std::logic_error naming the entry.
 */
#include "container/stand_ins.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "artwork/music/protracker.h"
#include "artwork/pictures/picture_codec.h"
#include "artwork/pictures/show_pictures.h"

namespace kalvero::container {
namespace {

// One empty pattern played once, and one silent sample whose length makes
// up the exact size.
std::vector<uint8_t> SilentModule(const BlobEntry& entry) {
  music::Module module;
  module.title = "silent stand-in";
  module.signature = std::string(entry.signature);
  module.channels = music::ChannelsOfSignature(entry.signature);
  module.orders = {0};
  module.patterns.emplace_back(module.channels);
  // Measured before any sample data is added, so the rest of storedSize is what the first sample
  // must fill. The check has to precede the subtraction, which is unsigned and would wrap. If
  // fixed were 3000 and storedSize 5000, the sample would get 2000 zeros.
  const size_t fixed = music::EncodedSize(module);
  if (entry.storedSize < fixed)
    throw std::logic_error("no silent module fits " + std::string(entry.name));
  module.samples[0].data.resize(entry.storedSize - fixed);
  try {
    return music::EncodeModule(module);
  } catch (const std::runtime_error& e) {
    throw std::logic_error("no silent module fits " + std::string(entry.name) + ": " + e.what());
  }
}

std::vector<uint8_t> LevelGround(const BlobEntry& entry) {
  constexpr uint8_t kAboveWater = 64;  // water lies below 47
  return std::vector<uint8_t>(entry.storedSize, kAboveWater);
}

// Start and end mesh alike: a regular 3 x 4 grid over the 92 x 200 strip.
std::vector<uint8_t> UnwarpedMesh() {
  using artwork::kMeshColumns;
  using artwork::kMeshRows;
  artwork::MorphMesh mesh;
  for (int row = 0; row <= kMeshRows; ++row) {
    for (int column = 0; column <= kMeshColumns; ++column) {
      mesh.points.push_back(static_cast<int16_t>(column * 23 * 64));
      // The last row lands on 199 * 64 = 12736, which fits int16_t. Rows between may fall on
      // fractions, hence the rounding.
      mesh.points.push_back(static_cast<int16_t>(std::lround(row * 199.0 / kMeshRows * 64)));
    }
  }
  return artwork::SerializeMesh(mesh);
}

}  // namespace

std::vector<uint8_t> MakeStandIn(const BlobEntry& entry) {
  switch (entry.format) {
    case BlobFormat::kModule:
      return SilentModule(entry);
    case BlobFormat::kPicture:
      return artwork::EncodePicture(artwork::Picture{}, entry.storedSize);
    case BlobFormat::kHeightMap:
      return LevelGround(entry);
    case BlobFormat::kMesh:
      return UnwarpedMesh();
    case BlobFormat::kLoaderImage:
      break;
  }
  throw std::logic_error("no stand-in for " + std::string(entry.name));
}

}  // namespace kalvero::container
