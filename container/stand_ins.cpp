#include "container/stand_ins.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "artwork/pictures/picture_codec.h"
#include "artwork/pictures/show_pictures.h"
#include "container/module_format.h"

namespace kalvero::container {
namespace {

constexpr size_t kMaxSampleBytes = 2 * 65535;

// One empty pattern played once, and one silent sample whose length makes
// up the exact size.
std::vector<uint8_t> SilentModule(const BlobEntry& entry) {
  using namespace module_format;
  const size_t channels = Channels(entry.signature);
  const size_t patternBytes = kRowsPerPattern * channels * kBytesPerNote;
  const size_t sampleBytes = entry.storedSize - kHeaderSize - patternBytes;
  if (entry.storedSize < kHeaderSize + patternBytes || sampleBytes % 2 != 0 ||
      sampleBytes > kMaxSampleBytes) {
    throw std::logic_error("no silent module fits " + std::string(entry.name));
  }
  std::vector<uint8_t> module(entry.storedSize, 0);
  const std::string_view title = "silent stand-in";
  std::copy(title.begin(), title.end(), module.begin());
  const size_t words = sampleBytes / 2;
  module[SampleHeader(0) + kSampleLengthAt] = static_cast<uint8_t>(words >> 8);
  module[SampleHeader(0) + kSampleLengthAt + 1] = static_cast<uint8_t>(words & 0xFF);
  for (size_t i = 0; i < kSampleHeaders; ++i) module[SampleHeader(i) + kSampleLoopLengthAt + 1] = 1;
  module[kSongLengthAt] = 1;
  module[kRestartAt] = 127;  // as trackers write it
  std::copy(entry.signature.begin(), entry.signature.end(), module.begin() + kSignatureAt);
  return module;
}

std::vector<uint8_t> LevelGround(const BlobEntry& entry) {
  constexpr uint8_t kAboveWater = 64;  // water lies below 47
  return std::vector<uint8_t>(entry.storedSize, kAboveWater);
}

// Start and end mesh alike: a regular 3 x 4 grid over the 92 x 200 strip.
std::vector<uint8_t> UnwarpedMesh() {
  artwork::MorphMesh mesh;
  mesh.rows = kMeshRows;
  mesh.columns = kMeshColumns;
  for (int row = 0; row <= kMeshRows; ++row) {
    for (int column = 0; column <= kMeshColumns; ++column) {
      mesh.points.push_back(static_cast<int16_t>(column * 23 * 64));
      mesh.points.push_back(static_cast<int16_t>(std::lround(row * 199.0 / kMeshRows * 64)));
    }
  }
  return artwork::SerializeMesh(mesh);
}

}  // namespace

std::vector<uint8_t> MakeStandIn(const BlobEntry& entry) {
  switch (entry.format) {
    case BlobFormat::kModule: return SilentModule(entry);
    case BlobFormat::kPicture: return artwork::EncodePicture(artwork::Picture{}, entry.storedSize);
    case BlobFormat::kHeightMap: return LevelGround(entry);
    case BlobFormat::kMesh: return UnwarpedMesh();
    case BlobFormat::kLoaderImage: break;
  }
  throw std::logic_error("no stand-in for " + std::string(entry.name));
}

}  // namespace kalvero::container
