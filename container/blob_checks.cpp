#include "container/blob_checks.h"

#include <algorithm>

#include "artwork/pictures/picture_codec.h"
#include "container/module_format.h"
#include "platform/program.h"

namespace kalvero::container {
namespace {

using namespace module_format;

uint16_t BigEndianWord(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

std::string CheckModule(const BlobEntry& entry, std::span<const uint8_t> bytes) {
  if (bytes.size() < kHeaderSize) return "shorter than a module header";
  const std::string_view signature(reinterpret_cast<const char*>(bytes.data()) + kSignatureAt, 4);
  if (signature != entry.signature) {
    return "signature \"" + std::string(signature) + "\" where \"" + std::string(entry.signature) + "\" belongs";
  }
  const size_t length = ModuleLengthFromHeader(bytes, Channels(signature));
  if (length != bytes.size()) {
    return "its header describes " + std::to_string(length) + " bytes, not " + std::to_string(bytes.size());
  }
  const uint8_t songLength = bytes[kSongLengthAt];
  if (songLength == 0 || songLength > kOrderEntries) return "song length out of range";
  return {};
}

std::string CheckPicture(const BlobEntry& entry, std::span<const uint8_t> bytes) {
  const auto decoded = artwork::DecodePicture(bytes);
  if (!decoded) return "does not decode as a picture";
  if (decoded->storedSize != entry.storedSize) {
    return "its picture ends after " + std::to_string(decoded->storedSize) + " bytes";
  }
  if (bytes[decoded->storedSize - artwork::kPictureTrailerBytes] != artwork::kPictureMarker) {
    return "no marker byte 12 after the image";
  }
  return {};
}

std::string CheckMesh(std::span<const uint8_t> bytes) {
  const std::string_view signature(reinterpret_cast<const char*>(bytes.data()), kMeshSignature.size());
  if (signature != kMeshSignature) return "mesh signature missing";
  if (bytes[16] != kMeshRows || bytes[17] != kMeshColumns) return "mesh is not 3 x 4 cells";
  return {};
}

std::string CheckLoader(std::span<const uint8_t> bytes) {
  if (bytes[0] != 'M' || bytes[1] != 'Z') return "not a DOS executable";
  if (!FindProgramTag(bytes)) return "names no built-in program";
  return {};
}

}  // namespace

size_t ModuleLengthFromHeader(std::span<const uint8_t> module, size_t channels) {
  if (module.size() < kHeaderSize) return 0;
  size_t samples = 0;
  for (size_t i = 0; i < kSampleHeaders; ++i) {
    samples += 2u * BigEndianWord(module, SampleHeader(i) + kSampleLengthAt);
  }
  const auto orders = module.subspan(kOrdersAt, kOrderEntries);
  const size_t patterns = size_t{*std::max_element(orders.begin(), orders.end())} + 1;
  return kHeaderSize + patterns * kRowsPerPattern * channels * kBytesPerNote + samples;
}

std::string CheckBlob(const BlobEntry& entry, std::span<const uint8_t> bytes) {
  if (bytes.size() != entry.storedSize) {
    return std::to_string(bytes.size()) + " bytes where " + std::to_string(entry.storedSize) +
           " belong";
  }
  switch (entry.format) {
    case BlobFormat::kLoaderImage: return CheckLoader(bytes);
    case BlobFormat::kModule: return CheckModule(entry, bytes);
    case BlobFormat::kPicture: return CheckPicture(entry, bytes);
    case BlobFormat::kHeightMap: return {};
    case BlobFormat::kMesh: return CheckMesh(bytes);
  }
  return "unknown format";
}

}  // namespace kalvero::container
