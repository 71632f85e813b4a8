/*
 * Tests the bytes of one container blob against its layout entry and answers with the fault in
 * words, or with an empty string when it finds none. CheckBlob compares the size first and then
 * picks the test for the entry's format, so the helpers can count on exactly storedSize bytes. A
 * module or mesh that does not parse is reported as text too.
 */
#include "container/blob_checks.h"

#include <stdexcept>

#include "artwork/music/protracker.h"
#include "artwork/pictures/morph_mesh.h"
#include "artwork/pictures/picture_codec.h"
#include "platform/program.h"

namespace kalvero::container {
namespace {

std::string CheckModule(const BlobEntry& entry, std::span<const uint8_t> bytes) {
  using player::module_layout::kSignatureAt;
  using player::module_layout::kSignatureBytes;
  // Must come before the view below, which reads the signature straight out of the bytes.
  if (bytes.size() < kSignatureAt + kSignatureBytes) return "shorter than a module header";
  const std::string_view signature(reinterpret_cast<const char*>(bytes.data()) + kSignatureAt,
                                   kSignatureBytes);
  if (signature != entry.signature) {
    return "signature \"" + std::string(signature) + "\" where \"" + std::string(entry.signature) +
           "\" belongs";
  }
  try {
    // The result is dropped; the call is made for the runtime_error that a bad module raises.
    music::DecodeModule(bytes);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return {};
}

std::string CheckPicture(const BlobEntry& entry, std::span<const uint8_t> bytes) {
  const auto decoded = artwork::DecodePicture(bytes);
  if (!decoded) return "does not decode as a picture";
  // The decoder finds the picture's end by itself, so a short stream padded to the right size is
  // caught here.
  if (decoded->storedSize != entry.storedSize) {
    return "its picture ends after " + std::to_string(decoded->storedSize) + " bytes";
  }
  if (bytes[decoded->storedSize - artwork::kPictureTrailerBytes] != artwork::kPictureMarker) {
    return "no marker byte 12 after the image";
  }
  return {};
}

std::string CheckMesh(std::span<const uint8_t> bytes) {
  std::string error;
  if (!artwork::ParseMesh(bytes, error)) return error;
  return {};
}

std::string CheckLoader(std::span<const uint8_t> bytes) {
  // CheckBlob has matched the size by now, 5040 bytes for the loader, so both bytes exist.
  if (bytes[0] != 'M' || bytes[1] != 'Z') return "not a DOS executable";
  if (!FindProgramTag(bytes)) return "names no built-in program";
  return {};
}

}  // namespace

std::string CheckBlob(const BlobEntry& entry, std::span<const uint8_t> bytes) {
  if (bytes.size() != entry.storedSize) {
    return std::to_string(bytes.size()) + " bytes where " + std::to_string(entry.storedSize) +
           " belong";
  }
  switch (entry.format) {
    case BlobFormat::kLoaderImage:
      return CheckLoader(bytes);
    case BlobFormat::kModule:
      return CheckModule(entry, bytes);
    case BlobFormat::kPicture:
      return CheckPicture(entry, bytes);
    // Heights have no structure to test beyond their number.
    case BlobFormat::kHeightMap:
      return {};
    case BlobFormat::kMesh:
      return CheckMesh(bytes);
  }
  return "unknown format";
}

}  // namespace kalvero::container
